// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a table row's exclusion flag, estimated error and blend figures.
#include "rowextra.h"

#include "scan_columns.h"

void store_row_extra(FitTable& t, int row, std::string_view text, const RowPlaces& at, bool excluded) {
    constexpr std::size_t none = std::string_view::npos;
    double est = 0;
    if (at.unc_end != none) scancol::scan_double(text, at.unc_end, est);
    t.excluded.push_back(excluded ? 1 : 0);
    t.est_err.push_back(est);
    // The flag and the estimated error are appended for short rows too, one entry per call; blends
    // grows only for long rows, so b.row must lead back to the table row.
    if (!at.is_long) return;
    BlendRow b;
    b.row = row;
    // With the colon at 6 and dqn 8, shift is 1 + 12 = 13, so the column is 72.
    std::size_t after =
        scancol::scan_at_column(text, static_cast<std::size_t>(59 + at.shift), b.own_calc, at.floor);
    if (after != none) scancol::scan_double(text, after, b.own_diff);
    if (at.cfs_end != none) scancol::scan_double(text, at.cfs_end, b.wt);
    t.blends.push_back(b);
}
