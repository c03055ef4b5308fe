// SPDX-License-Identifier: GPL-3.0-or-later
// Pure figures of comparing two listings: each one's RMS figures, its lines paired with the other's,
// its parameters paired by code.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "fit_figures.h"
#include "store.h"

namespace inspect {

// What a listing says of one iteration, for the runs' rows and the figures side by side. A figure the
// listing does not give is NaN.
struct ListingFigures {
    int iteration = 0;                      // 1-based; 0 when the listing holds none
    int lines_used = 0, lines_left_out = 0; // rows of its table the fit used and left out
    int skipped = 0;                        // records the fit could not read ("Bad Line")
    double rms_error = 0, mw_rms = 0;       // NEW RMS ERROR and MICROWAVE RMS
    int params_fitted = 0, params = 0;      // parameters with an error (varied) and all listed
};

// The block (index b) a listing's outcome is read from: the last complete iteration that holds a table,
// else the last complete iteration; -1 for a listing without one.
int final_block(const FitStore& s);

// The figures of block b from its table, what the block says and its RMS pair (rms[b] the microwave RMS,
// sigma[b] the RMS error), each of which may be missing (null, NaN).
ListingFigures figures_of(int b, const FitTable* table, const IterationInfo* info, double rms, double sigma,
                          int skipped);
// The same for block b of a store read on its own.
ListingFigures figures_of(const FitStore& s, int b);

// How a line of one listing stands against the other's.
enum class LineChange {
    added,   // only in this listing
    removed, // only in the reference
    changed, // in both, with another residual, uncertainty or left out where the other used it
    same,    // in both, with the same figures
};

const char* line_change_name(LineChange c);

struct LineDifference {
    LineChange change = LineChange::same;
    int row = -1, ref_row = -1; // rows of this table and the reference's (-1: none)
    int line = 0;               // the line's own number: this listing's, the reference's for a removed one
    double residual = 0, ref_residual = 0;
    double d_residual = 0; // residual - reference residual; NaN unless in both
    double d_over_unc = 0; // d_residual / |this uncertainty|; NaN unless in both with an uncertainty
};

// Every row of `cur` in order, with its pair in `ref` by `match` (match_rows(cur, ref)), then every
// reference row no row of `cur` pairs with, in the reference's order.
std::vector<LineDifference> line_differences(const FitTable& cur, const FitTable& ref, const RowMatch& match);

// Parameters of two listings paired by their code (a code listed several times pairs in order).
struct ParamDifference {
    long long code = 0;
    std::string label;
    int cur = -1, ref = -1; // positions in each list (-1: not there)
    double value = 0, ref_value = 0;
    double diff = 0;            // value - reference value; NaN unless in both
    double diff_over_error = 0; // diff / this error; NaN for error 0 or not in both
};

// The parameters of `cur` in order, then those of `ref` whose code `cur` does not list.
std::vector<ParamDifference> param_differences(std::span<const FitParam> cur, std::span<const FitParam> ref);

} // namespace inspect
