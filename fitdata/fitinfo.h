// SPDX-License-Identifier: GPL-3.0-or-later
// What a listing says about the fit itself, read beside the line tables in the same pass: the
// parameters of every iteration, its figures, and the correlation matrix after the last iteration.
#pragma once

#include <string_view>

#include "store.h"

// Reads one row of the parameter list an iteration block prints after "NEW PARAMETER (EST. ERROR) --
// CHANGE THIS ITERATION": index, code, label, value with its error in parentheses and an optional
// exponent, change with an optional exponent ("   4    200    -DJ    -6.6029( 32)E-03    -0.1029E-03").
// The value is found backwards from the line's last parenthesised error, so a label may hold
// parentheses, signs and digits ("A-(B+C)/2", "E(0)", "1.5eQq"). The error counts units of the value's
// last decimal and takes the value's exponent: ( 32) after -6.6029 with E-03 is 32e-7. Each number is
// its decimal text rounded once to a double, whatever the C locale; a number beyond the double range
// reads as an infinity (too large) or a zero (too small). Returns false and leaves `out` untouched when
// the line is not such a row.
bool parse_param_row(std::string_view line, FitParam& out);

// Collects the fit's own figures while the listing scan reads a listing. The scan hands it every
// line it examines outside line tables, in file order: line() for each line that is neither a table
// marker nor part of an RMS pair, table() for each table marker, rms_line() and rms_second() for the
// two lines of each RMS pair; finish() once at the end. Everything lands in `store`: a block's figures
// at store.iterations[store.nblocks] as the scan counts RMS pairs (the index of the block's line table),
// and the triples after the last "END OF ITERATION" line in store.correlations.
//
// Recognised outside tables, by the text that begins after the line's leading blanks:
//   "NEW PARAMETER (EST. ERROR) -- CHANGE THIS ITERATION": the rows after it up to the first line that is
//     not a row (parse_param_row) are the block's parameters; a second such line in a block replaces them;
//     a line that starts as a row (index, code) but whose numbers cannot be read ("nan", "*****", no
//     parentheses, longer than a line is read) is a row marked not_a_number;
//   "<n> Lines rejected from fit": rejected = n (the last such line of the block);
//   "Fit Diverging: restore parameters": diverging counts them;
//   "MARQUARDT PARAMETER = m[, TRUST EXPANSION = t]": marquardt and trust from the block's last such
//     line (the header's line, which holds "(OBS-CALC)", is none of a block's);
//   "MICROWAVE AVG = a MHz, IR AVG = b": mw_avg and ir_avg;
//   "END OF ITERATION": the lines right after it made only of triples "i j r" are the correlation
//     matrix, unless a later "END OF ITERATION" line follows.
// The RMS line gives mw_rms and ir_rms ("MICROWAVE RMS = a MHz, IR RMS = b"), and the line after it,
// when it is an "END OF ITERATION ... OLD, NEW RMS ERROR= o n" line, old_rms_error and new_rms_error
// (and starts the matrix as above). A figure whose number does not scan stays empty. On the final line
// of a listing cut inside the matrix (no end of line) the complete triples are kept.
struct FitInfoReader {
    explicit FitInfoReader(FitStore& s) : store(s) {}

    void line(std::string_view text, bool ends_line);
    void table();
    void rms_line(std::string_view text);
    void rms_second(std::string_view text);
    // Gives every block up to store.nblocks an entry (empty when the listing said nothing of it) and
    // trims every vector to what it holds.
    void finish();

    FitStore& store;

  private:
    // Only the matrix after the last "END OF ITERATION" line counts: each such line starts it anew.
    void start_matrix();
    // A table marker, an RMS line or the end of the listing ends a parameter list and a matrix.
    void stop();

    bool in_params = false; // the lines so far since a parameter heading were all rows
    bool in_matrix = false; // the lines so far since an "END OF ITERATION" line were all triples
    bool continues = false; // the last line handed in was cut by the line length: the next goes on with it
};
