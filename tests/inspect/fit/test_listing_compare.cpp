// SPDX-License-Identifier: GPL-3.0-or-later
// Two listings compared: their lines paired, their parameters paired by code, each one's figures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit_store.h"
#include "listing_compare.h"

namespace {

using inspect::LineChange;

// Line numbers as the listing prints them (record numbers of NAME.lin).
FitTable numbered(std::vector<Line> lines, std::vector<int> numbers) {
    FitTable t = make_table(2, lines);
    t.line = std::move(numbers);
    t.excluded.assign(static_cast<std::size_t>(t.rows), 0);
    return t;
}

TEST(LineDifferences, PairByQuantumNumbersAndFrequencyAndNameEachLineByItsOwnNumber) {
    // The reference held four records; this listing left out its second, changed one uncertainty and
    // added one line, so its numbers moved up.
    const FitTable ref = numbered({{{1, 0}, {0, 0}, 100.0, 0.02, 0.01},
                                   {{2, 0}, {1, 0}, 200.0, 0.03, 0.01},
                                   {{3, 0}, {2, 0}, 300.0, -0.01, 0.01},
                                   {{4, 0}, {3, 0}, 400.0, 0.05, 0.02}},
                                  {1, 2, 3, 4});
    const FitTable cur = numbered({{{1, 0}, {0, 0}, 100.0, 0.02, 0.01},
                                   {{3, 0}, {2, 0}, 300.0, 0.01, 0.01},
                                   {{4, 0}, {3, 0}, 400.0, 0.05, 0.04},
                                   {{5, 0}, {4, 0}, 500.0, 0.10, 0.05}},
                                  {1, 2, 3, 4});
    const std::vector<inspect::LineDifference> d =
        inspect::line_differences(cur, ref, inspect::match_rows(cur, ref));
    struct Want {
        LineChange change;
        int line, row, ref_row;
        double d_res, d_over_unc;
    };
    const double nan = std::nan("");
    const Want want[] = {
        {LineChange::same, 1, 0, 0, 0.0, 0.0},
        {LineChange::changed, 2, 1, 2, 0.02, 2.0},
        {LineChange::changed, 3, 2, 3, 0.0, 0.0}, // the same residual, another uncertainty
        {LineChange::added, 4, 3, -1, nan, nan},
        {LineChange::removed, 2, -1, 1, nan, nan}, // the reference's own number
    };
    ASSERT_EQ(d.size(), std::size(want));
    for (std::size_t k = 0; k < d.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(d[k].change, want[k].change);
        EXPECT_EQ(d[k].line, want[k].line);
        EXPECT_EQ(d[k].row, want[k].row);
        EXPECT_EQ(d[k].ref_row, want[k].ref_row);
        if (std::isnan(want[k].d_res)) {
            EXPECT_TRUE(std::isnan(d[k].d_residual));
            EXPECT_TRUE(std::isnan(d[k].d_over_unc));
        } else {
            EXPECT_NEAR(d[k].d_residual, want[k].d_res, 1e-12);
            EXPECT_NEAR(d[k].d_over_unc, want[k].d_over_unc, 1e-9);
        }
    }
}

TEST(LineDifferences, ALineTheFitLeftOutInOnlyOneListingHasChanged) {
    const FitTable ref = numbered({{{1, 0}, {0, 0}, 100.0, 0.02, 0.01}}, {1});
    FitTable cur = ref;
    cur.excluded[0] = 1;
    const auto d = inspect::line_differences(cur, ref, inspect::match_rows(cur, ref));
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].change, LineChange::changed);
    EXPECT_EQ(inspect::line_differences(ref, ref, inspect::match_rows(ref, ref))[0].change, LineChange::same);
}

TEST(ParamDifferences, PairByCodeWhateverTheirIndexAndOrder) {
    // The reference lists DJ before B and has a parameter this listing does not; this one adds one.
    const std::vector<FitParam> ref = {fixture_param(1, 200, "-DJ", "-6.60(3)E-03", -6.60e-3, 3e-5, 0),
                                       fixture_param(2, 100, "B", "5000.00(10)", 5000.0, 0.1, 0),
                                       fixture_param(3, 300, "H", "1.0(5)E-09", 1e-9, 5e-10, 0)};
    const std::vector<FitParam> cur = {fixture_param(1, 100, "B", "5000.40(20)", 5000.4, 0.2, 0),
                                       fixture_param(2, 200, "-DJ", "-6.66(3)E-03", -6.66e-3, 3e-5, 0),
                                       fixture_param(3, 400, "L", "2(0)", 2.0, 0.0, 0)};
    const auto d = inspect::param_differences(cur, ref);
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].code, 100);
    EXPECT_EQ(d[0].ref, 1);
    EXPECT_NEAR(d[0].diff, 0.4, 1e-9);
    EXPECT_NEAR(d[0].diff_over_error, 2.0, 1e-6);
    EXPECT_EQ(d[1].code, 200);
    EXPECT_EQ(d[1].ref, 0);
    EXPECT_NEAR(d[1].diff_over_error, -2.0, 1e-6);
    // Only here, fixed: no reference, no ratio.
    EXPECT_EQ(d[2].code, 400);
    EXPECT_EQ(d[2].ref, -1);
    EXPECT_TRUE(std::isnan(d[2].diff));
    // Only in the reference, after this listing's own.
    EXPECT_EQ(d[3].code, 300);
    EXPECT_EQ(d[3].cur, -1);
    EXPECT_EQ(d[3].ref, 2);
}

TEST(ListingFigures, TheLastIterationWithATableCountsItsLinesAndFittedParameters) {
    FitTable t = numbered({{{1, 0}, {0, 0}, 100.0, 0.02, 0.01}, {{2, 0}, {1, 0}, 200.0, 0.5, 0.01}}, {1, 2});
    IterationInfo it;
    it.params = {fixture_param(1, 100, "B", "5000.4(2)", 5000.4, 0.2, 0),
                 fixture_param(2, 10, "A", "1(0)", 1, 0, 0)};
    it.new_rms_error = 0.75;
    it.mw_rms = 0.003;
    FitStore s = fixture_store({t, t}, {IterationInfo{}, it});
    s.tables[1].excluded[1] = 1; // the fit left out line 2
    // A table after the last RMS pair: a listing cut while its next iteration was written.
    s.tables.push_back(t);
    ASSERT_EQ(inspect::final_block(s), 1);
    const inspect::ListingFigures f = inspect::figures_of(s, 1);
    EXPECT_EQ(f.iteration, 2);
    EXPECT_EQ(f.lines_used, 1);
    EXPECT_EQ(f.lines_left_out, 1);
    EXPECT_DOUBLE_EQ(f.rms_error, 0.75);
    EXPECT_DOUBLE_EQ(f.mw_rms, 0.003);
    EXPECT_EQ(f.params_fitted, 1);
    EXPECT_EQ(f.params, 2);
    // Without the block's own figures, its RMS pair.
    const inspect::ListingFigures g = inspect::figures_of(s, 0);
    EXPECT_DOUBLE_EQ(g.rms_error, s.sigma[0]);
    EXPECT_DOUBLE_EQ(g.mw_rms, s.rms[0]);
}

} // namespace
