// SPDX-License-Identifier: GPL-3.0-or-later
// Writes made-up fit listings in the fitting program's layout, for the benchmarks.
#pragma once

#include <cstdio>

struct GenOptions {
    int rows = 1000;        // rows of every table
    int iterations = 1;     // tables, each followed by its RMS pair
    int lines = -1;         // LINES REQUESTED; -1: rows
    int params = 8;         // NUMBER OF PARAMETERS
    int niter = -1;         // NUMBER OF ITERATIONS; -1: iterations
    int dqn = 3;            // quantum numbers per state
    int long_every = 5;     // every n-th row is a blend in the long layout (0: none)
    int exclude_every = 50; // every n-th row follows an exclusion marker (0: none)
    bool crlf = false;
    bool minimal = false; // every row is "1:" alone, the shortest a row can be
    // How the numbers of a row are printed. Plain: frequencies 8000 + 9.75 per row (8 integer digits from
    // row 1,025,641 on), five decimals, the same uncertainty in every row.
    enum class Numbers {
        plain,
        // One data set as a real listing holds it: frequencies spread over 20-400 GHz (5 or 6 integer
        // digits from row to row), residuals whose sign comes and goes, a few uncertainties, five decimals.
        one_set,
        // Merged data sets: each row takes 4 to 6 integer digits and 4 to 6 decimals, its uncertainty
        // printed as 0.005, 0.0500 or 0.10000, and residuals of varying widths and signs.
        merged,
    } numbers = Numbers::plain;
};

// Writes the listing to `out`; returns false when a write failed.
bool gen_listing(std::FILE* out, const GenOptions& o);
