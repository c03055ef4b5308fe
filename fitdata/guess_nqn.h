// SPDX-License-Identifier: GPL-3.0-or-later
// The number of quantum numbers per state that a listing's rows were written with, read from the rows
// themselves (no Qt; the standard library).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// The fitting program writes a row as "%5d: ", then the quantum numbers of both states as 3-character
// fields, blank-padded to 12 fields (36 characters; 6N characters for N above 6), then the measured
// frequency right-aligned in 14 characters (the 1998 layout leaves out the blank after the colon). So
// the measured frequency ends 52 characters after the colon for N up to 6, 16 + 6N beyond, and below 7
// the filled fields count 2N. A blend's width row has 12 blank fields whatever N is: it tells nothing.

// What the rows of a listing's first line table say of its quantum numbers per state.
struct NqnGuess {
    int nqn = -1;       // the count every row with quantum numbers fits; -1 when it cannot tell
    std::string reason; // why it cannot tell, in plain words, when nqn is -1
    int rows = 0;       // rows of the first table read (at most 10000)
};

// The count one row fits: 1 or more; 0 for a row with no quantum numbers (a blend's width row); -1
// with `why` when it fits none. `colon` is the index of the colon after the row's line number, and
// `old_layout` is true for the 1998 layout.
int row_nqn(std::string_view row, std::size_t colon, bool old_layout, std::string& why);

// Reads the listing forward up to the end of its first line table (its rows and the markers of rows
// left out of the fit), or its first 10000 rows, and names the count all those rows fit.
NqnGuess guess_nqn_text(std::string_view text);

// The same over a file open for reading, read from where it stands.
NqnGuess guess_nqn_stream(std::FILE* file);
