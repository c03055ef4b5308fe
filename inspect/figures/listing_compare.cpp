// SPDX-License-Identifier: GPL-3.0-or-later
// Two listings side by side: RMS figures, lines paired, parameters paired by code.
#include "listing_compare.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>

namespace inspect {
namespace {

// Picks the block a listing is judged by, reduces it to a few figures, and lists how the lines and
// parameters of two listings differ. The index from final_block goes to figures_of, where -1 means
// there is no block. Both difference functions make two passes: the first walks the current list
// and marks each reference entry it pairs with, the second appends the reference entries left
// unmarked. NaN stands for a figure that one side lacks.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Accepts -1 from final_block and a vector shorter than the block count; both give NaN.
double at(const std::vector<double>& v, int b) {
    return b >= 0 && static_cast<std::size_t>(b) < v.size() ? v[static_cast<std::size_t>(b)] : nan;
}

} // namespace

int final_block(const FitStore& s) {
    // The two counts can differ, so the search stays within blocks that are complete and also have
    // a table entry. With nblocks 3, four tables and no rows in the third, the result is index 1.
    const int complete = std::min<int>(s.nblocks, static_cast<int>(s.tables.size()));
    for (int b = complete - 1; b >= 0; --b)
        if (s.tables[static_cast<std::size_t>(b)].rows > 0) return b;
    // This index may lie past the end of tables; figures_of checks its bounds and then passes a
    // null table.
    return s.nblocks > 0 ? s.nblocks - 1 : -1;
}

ListingFigures figures_of(int b, const FitTable* table, const IterationInfo* info, double rms, double sigma,
                          int skipped) {
    ListingFigures f;
    // Set before the early return: the struct's default of 0 would read as a perfect fit.
    f.rms_error = f.mw_rms = nan;
    if (b < 0) return f;
    f.iteration = b + 1;
    f.skipped = skipped;
    if (table)
        for (int i = 0; i < table->rows; ++i) ++(row_excluded(*table, i) ? f.lines_left_out : f.lines_used);
    // The block's own lines first: the RMS pair is what the scan read of the same lines.
    f.rms_error = info && info->new_rms_error ? *info->new_rms_error : sigma;
    f.mw_rms = info && info->mw_rms ? *info->mw_rms : rms;
    if (info) {
        f.params = static_cast<int>(info->params.size());
        // An error of 0 means the parameter was held fixed. One flagged not_a_number counts as
        // fitted whatever its error holds.
        for (const FitParam& p : info->params)
            if (p.not_a_number || p.error != 0) ++f.params_fitted;
    }
    return f;
}

ListingFigures figures_of(const FitStore& s, int b) {
    const auto ub = static_cast<std::size_t>(b);
    // The table and the iteration info are checked separately because either vector may be the
    // shorter one.
    const FitTable* t = b >= 0 && ub < s.tables.size() ? &s.tables[ub] : nullptr;
    const IterationInfo* info = b >= 0 && ub < s.iterations.size() ? &s.iterations[ub] : nullptr;
    return figures_of(b, t, info, at(s.rms, b), at(s.sigma, b), static_cast<int>(s.skipped.size()));
}

const char* line_change_name(LineChange c) {
    switch (c) {
    case LineChange::added:
        return "added";
    case LineChange::removed:
        return "removed";
    case LineChange::changed:
        return "changed";
    case LineChange::same:
        break;
    }
    return "same";
}

std::vector<LineDifference> line_differences(const FitTable& cur, const FitTable& ref,
                                             const RowMatch& match) {
    std::vector<LineDifference> out;
    out.reserve(static_cast<std::size_t>(cur.rows));
    std::vector<unsigned char> paired(static_cast<std::size_t>(ref.rows), 0);
    for (int i = 0; i < cur.rows; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        LineDifference d;
        d.row = i;
        d.line = cur.line_number(i);
        d.residual = cur.res[ui];
        // A row beyond the end of the match, or matched outside the reference table, is treated as
        // unpaired.
        const int j = ui < match.ref_row.size() ? match.ref_row[ui] : -1;
        if (j < 0 || j >= ref.rows) {
            d.change = LineChange::added;
            d.ref_residual = d.d_residual = d.d_over_unc = nan;
        } else {
            const auto uj = static_cast<std::size_t>(j);
            paired[uj] = 1;
            d.ref_row = j;
            d.ref_residual = ref.res[uj];
            d.d_residual = d.residual - d.ref_residual;
            // The sign of the shift survives because only the uncertainty is made absolute:
            // residuals 0.3 and 0.1 with uncertainty -0.05 give 0.2 / 0.05 = 4.
            d.d_over_unc = cur.unc[ui] != 0 ? d.d_residual / std::fabs(cur.unc[ui]) : nan;
            // The comparison is exact, without tolerance. A NaN residual on either side makes the
            // difference NaN, so the line counts as changed.
            const bool same = d.d_residual == 0 && cur.unc[ui] == ref.unc[uj] &&
                              row_excluded(cur, i) == row_excluded(ref, j);
            d.change = same ? LineChange::same : LineChange::changed;
        }
        out.push_back(d);
    }
    for (int j = 0; j < ref.rows; ++j) {
        if (paired[static_cast<std::size_t>(j)]) continue;
        LineDifference d;
        d.change = LineChange::removed;
        d.ref_row = j;
        d.line = ref.line_number(j);
        d.residual = d.d_residual = d.d_over_unc = nan;
        d.ref_residual = ref.res[static_cast<std::size_t>(j)];
        out.push_back(d);
    }
    return out;
}

std::vector<ParamDifference> param_differences(std::span<const FitParam> cur, std::span<const FitParam> ref) {
    // Each code's reference positions, taken in order by the current list's occurrences.
    std::map<long long, std::vector<int>> by_code;
    // Filled from the last position to the first, so that back() is the earliest unused one. A
    // code at reference positions 2 and 5 is stored as {5, 2}: its first occurrence in cur takes
    // 2, its second takes 5.
    for (std::size_t k = ref.size(); k-- > 0;) by_code[ref[k].code].push_back(static_cast<int>(k));
    std::vector<unsigned char> taken(ref.size(), 0);
    std::vector<ParamDifference> out;
    for (std::size_t k = 0; k < cur.size(); ++k) {
        const FitParam& p = cur[k];
        ParamDifference d;
        d.code = p.code;
        d.label = p.label;
        d.cur = static_cast<int>(k);
        d.value = p.value;
        d.ref_value = d.diff = d.diff_over_error = nan;
        auto it = by_code.find(p.code);
        // The list of a code stays in the map once used up, so a further occurrence in cur finds
        // it empty and remains unpaired.
        if (it != by_code.end() && !it->second.empty()) {
            d.ref = it->second.back();
            it->second.pop_back();
            taken[static_cast<std::size_t>(d.ref)] = 1;
            d.ref_value = ref[static_cast<std::size_t>(d.ref)].value;
            d.diff = d.value - d.ref_value;
            d.diff_over_error = p.error != 0 ? d.diff / p.error : nan;
        }
        out.push_back(d);
    }
    for (std::size_t k = 0; k < ref.size(); ++k) {
        // The test is by position, not by code: when ref lists a code more often than cur, the
        // surplus entries are appended too.
        if (taken[k]) continue;
        ParamDifference d;
        d.code = ref[k].code;
        d.label = ref[k].label;
        d.ref = static_cast<int>(k);
        d.value = d.diff = d.diff_over_error = nan;
        d.ref_value = ref[k].value;
        out.push_back(d);
    }
    return out;
}

} // namespace inspect
