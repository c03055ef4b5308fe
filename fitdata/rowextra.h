// SPDX-License-Identifier: GPL-3.0-or-later
// What a table row holds beyond the columns the store has always kept: the fit's estimated error and,
// for a blend, the row's own calculated frequency, residual and weight.
#pragma once

#include <cstddef>
#include <string_view>

#include "store.h"

// What the scan found of one table row and hands on, so that no number is read twice.
struct RowPlaces {
    long shift = 0;          // (colon - 5) + 6 * max(0, dqn - 6): how far the row's columns move
    std::size_t floor = 0;   // no number starts before this (the end of the quantum-number area)
    bool is_long = false;    // the row has the long layout (a blend)
    std::size_t unc_end = 0; // just after the experimental uncertainty (column 83 + shift), npos: none
    std::size_t cfs_end = 0; // just after the residual that went to res (the averaged one of a long
                             // row), npos: that residual or the value before it is missing
};

// Appends the extra figures of table row `row` (`text`, without its end of line) to `t`: `excluded` to
// t.excluded; the number after the uncertainty to t.est_err (0 when none); for a long row a BlendRow to
// t.blends, with own_calc and own_diff the number covering column 59 + shift and the one after it, and
// wt the number after the averaged residual. Numbers follow the scan's column rules; one that is not
// there keeps the BlendRow default (0, 0, weight 1).
void store_row_extra(FitTable& t, int row, std::string_view text, const RowPlaces& at, bool excluded);
