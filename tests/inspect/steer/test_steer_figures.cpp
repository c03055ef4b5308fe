// SPDX-License-Identifier: GPL-3.0-or-later
// The figures of the lines that steer the fit, tested as tables: influence sums on real listings,
// robust spread, histogram counts, LaTeX tables and the fit summary read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "corpus.h"
#include "fit_figures.h"
#include "influence.h"
#include "latex.h"
#include "lines_order.h"
#include "report.h"
#include "statistics.h"
#include "svg_plot.h"

using namespace inspect;

namespace {

// One row of a hand-made table with one quantum number per state.
struct HandRow {
    int up = 1;
    double mfs = 1000, res = 0, unc = 0.05, est_err = 0;
    bool excluded = false, blend = false;
    int line = 0; // 0: the row's position + 1
};

FitTable hand_table(const std::vector<HandRow>& rows) {
    FitTable t;
    t.rows = static_cast<int>(rows.size());
    t.QN.assign(2 * rows.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HandRow& r = rows[i];
        t.QN[i] = r.up;
        t.QN[rows.size() + i] = r.up == 0 ? 0 : r.up - 1;
        t.mfs.push_back(r.mfs);
        t.cfs.push_back(r.mfs - r.res);
        t.res.push_back(r.res);
        t.unc.push_back(r.unc);
        t.est_err.push_back(r.est_err);
        t.excluded.push_back(r.excluded);
        t.longrow.push_back(r.blend);
        t.line.push_back(r.line > 0 ? r.line : static_cast<int>(i) + 1);
        if (r.blend) t.blends.push_back({static_cast<int>(i), r.mfs - r.res, r.res, 0.5});
    }
    return t;
}

bool have(const std::filesystem::path& p) {
    return std::filesystem::exists(p);
}

FitStore read_listing(const char* file) {
    FitStore st;
    const ScanResult r = corpus::scan_file(corpus::corpus_dir() / file, corpus::dqn_of(file), st);
    EXPECT_TRUE(r.ok) << file << ": " << r.reason;
    return st;
}

// ---- Influence on real listings -----------------------------------------------------------------

struct SumCase {
    const char* name;
    const char* file;
    int iteration;
    double sum, tolerance;
    bool converged;
    int free_params;
};

class InfluenceSums : public ::testing::TestWithParam<SumCase> {};

// In a converged iteration the squares add up to the parameters the fit varied; far from it they do not.
TEST_P(InfluenceSums, AddUpToTheFreeParametersWhenConverged) {
    const SumCase& c = GetParam();
    if (!have(corpus::corpus_dir() / c.file)) GTEST_SKIP() << c.file << " is absent";
    const FitStore st = read_listing(c.file);
    ASSERT_GE(st.nblocks, c.iteration);
    const auto b = static_cast<std::size_t>(c.iteration - 1);
    const InfluenceSum s = influence_sum(st.tables[b], &st.iterations[b]);
    EXPECT_TRUE(s.given);
    EXPECT_NEAR(s.sum_squares, c.sum, c.tolerance);
    EXPECT_EQ(s.converged, c.converged);
    EXPECT_EQ(s.free_params, c.free_params);
    if (c.converged) {
        EXPECT_NEAR(s.sum_squares, s.free_params, 0.002); // EST.ERR. is printed to 5 decimals
    }
    const std::string said = influence_statement(s);
    EXPECT_NE(said.find(c.converged ? "Converged" : "Not converged"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    RealListings, InfluenceSums,
    ::testing::Values(SumCase{"asym_iteration_3", "asym.fit", 3, 8.000, 5e-4, true, 8},
                      SumCase{"blend_iteration_2_blends_once", "generated/blend.fit", 2, 12.000, 1e-3, true,
                              12},
                      SumCase{"asym_iteration_2_far_from_convergence", "asym.fit", 2, 129.35, 0.01, false, 8},
                      SumCase{"infrared_iteration_3", "generated/ir.fit", 3, 16.000, 1e-3, true, 16},
                      // The RMS errors agree, but the Marquardt parameter is 1e-10.
                      SumCase{"csf_marquardt_not_zero", "csf.fit", 2, 5.165, 0.001, false, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// The first iteration's table has no EST.ERR.: no influence, and the statement says so.
TEST(Influence, NoneBeforeTheSecondIteration) {
    if (!have(corpus::corpus_dir() / "asym.fit")) GTEST_SKIP() << "asym.fit is absent";
    const FitStore st = read_listing("asym.fit");
    const InfluenceSum s = influence_sum(st.tables[0], &st.iterations[0]);
    EXPECT_FALSE(s.given);
    EXPECT_TRUE(std::isnan(influence(st.tables[0], 0)));
    EXPECT_NE(influence_statement(s).find("after the first"), std::string::npos);
}

// Rows read by hand from the listings: EST.ERR. ÷ |EXP.ERR.| in each line's own unit.
struct RowCase {
    const char* name;
    const char* file;
    int iteration, line;
    double influence; // NaN: none
};

class InfluenceRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(InfluenceRows, AsTheListingPrintsThem) {
    const RowCase& c = GetParam();
    if (!have(corpus::corpus_dir() / c.file)) GTEST_SKIP() << c.file << " is absent";
    const FitStore st = read_listing(c.file);
    const FitTable& t = st.tables[static_cast<std::size_t>(c.iteration - 1)];
    const int row = t.row_of_line(c.line);
    ASSERT_GE(row, 0);
    if (std::isnan(c.influence))
        EXPECT_TRUE(std::isnan(influence(t, row))) << influence(t, row);
    else
        EXPECT_NEAR(influence(t, row), c.influence, 1e-9);
}

constexpr double none = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    ByHand, InfluenceRows,
    ::testing::Values(
        // "61: ... 40.9441760 40.9441578 0.0000182 -0.0002000 0.0000071": an infrared line, in cm-1.
        RowCase{"infrared_line_in_wavenumbers", "generated/ir.fit", 3, 61, 0.0000071 / 0.0002},
        // "24: ... 274818.27170 ... 0.05000 0.04649": a microwave line that steers the fit.
        RowCase{"microwave_line_above_the_flag", "generated/ir.fit", 3, 24, 0.04649 / 0.05},
        // "153:" and "154:", one blend of two infrared lines: both rows show the blend's figure.
        RowCase{"infrared_blend_first_row", "generated/ir.fit", 3, 153, 0.0002536 / 0.0005},
        RowCase{"infrared_blend_second_row", "generated/ir.fit", 3, 154, 0.0002536 / 0.0005},
        RowCase{"blend_member", "generated/blend.fit", 2, 4, 0.01426 / 0.05},
        // "19:" holds the width of the blend before it: no line.
        RowCase{"width_row_has_none", "generated/blend.fit", 2, 19, none},
        // Left out of the fit ("NEXT LINE NOT USED IN FIT").
        RowCase{"excluded_line_has_none", "generated/blend.fit", 2, 42, none}),
    [](const auto& info) { return std::string(info.param.name); });

// A blend is one observation: its rows share a head; a width row belongs to none.
TEST(Influence, ABlendIsOneObservation) {
    if (!have(corpus::corpus_dir() / "generated/blend.fit")) GTEST_SKIP() << "blend.fit is absent";
    const FitStore st = read_listing("generated/blend.fit");
    const FitTable& t = st.tables[1];
    const std::vector<int> heads = observation_heads(t);
    const auto head_of = [&](int line) { return heads[static_cast<std::size_t>(t.row_of_line(line))]; };
    EXPECT_EQ(head_of(3), t.row_of_line(3));
    EXPECT_EQ(head_of(4), t.row_of_line(3));
    EXPECT_EQ(head_of(17), head_of(18));
    EXPECT_NE(head_of(17), head_of(20));
    EXPECT_EQ(head_of(19), -1);
    EXPECT_TRUE(width_row(t, t.row_of_line(19)));
    EXPECT_FALSE(width_row(t, t.row_of_line(20)));
    // Counting every row of a blend would overcount: the sum is only right once per observation.
    double per_row = 0;
    for (int i = 0; i < t.rows; ++i)
        if (const double v = influence(t, i); !std::isnan(v)) per_row += v * v;
    EXPECT_GT(per_row, 12.1);
}

// Converged: the printed RMS errors agree and the Marquardt parameter is 0.
TEST(Influence, ConvergedIteration) {
    struct Case {
        std::optional<double> old_rms, new_rms, marquardt;
        bool converged;
    };
    for (const Case& c : std::vector<Case>{{0.24544, 0.24544, 0.0, true},
                                           {0.43561, 0.24544, 0.0, false},
                                           {0.85537, 0.85537, 1e-10, false},
                                           {0.85537, 0.85537, std::nullopt, false},
                                           {std::nullopt, 0.85537, 0.0, false}}) {
        IterationInfo it;
        it.old_rms_error = c.old_rms;
        it.new_rms_error = c.new_rms;
        it.marquardt = c.marquardt;
        EXPECT_EQ(iteration_converged(it), c.converged);
    }
}

// ---- Robust spread ------------------------------------------------------------------------------

struct SpreadCase {
    const char* name;
    std::vector<double> values;
    double spread; // NaN: none
};

class RobustSpread : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(RobustSpread, IsTheScaledMedianAbsoluteDeviation) {
    const SpreadCase& c = GetParam();
    const double s = robust_spread(c.values);
    if (std::isnan(c.spread))
        EXPECT_TRUE(std::isnan(s));
    else
        EXPECT_NEAR(s, c.spread, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(ByHand, RobustSpread,
                         ::testing::Values(
                             // median 5, |x - 5| = 4 3 0 1 95, their median 3: the wild 100 hardly counts.
                             SpreadCase{"odd_count_with_a_wild_value", {1, 2, 5, 6, 100}, 1.4826 * 3},
                             // median 3.5, deviations 2.5 1.5 1.5 2.5, their median 2.
                             SpreadCase{"even_count", {6, 1, 5, 2}, 1.4826 * 2},
                             SpreadCase{"sign_does_not_matter", {-1, 1, -1, 1}, 1.4826 * 1},
                             SpreadCase{"not_a_number_left_out", {1, 2, 5, 6, 100, none}, 1.4826 * 3},
                             SpreadCase{"all_equal", {0.5, 0.5, 0.5}, 0}, SpreadCase{"empty", {}, none}),
                         [](const auto& info) { return std::string(info.param.name); });

// The spread is over the used lines, a blend once; a line beyond 3 (10) spreads of the median is flagged
// 1 (2); a line left out is not (it has its own mark).
TEST(RobustSpread, FlagsLinesFarFromTheMedian) {
    // ratios: 1, 2, 2 (a blend of two rows, counted once), 5, 6, 30 (3.5 + 9 spreads), 100 (left out),
    // and a row with uncertainty 0.
    const FitTable t = hand_table({{1, 1000, 0.05},
                                   {2, 2000, 0.10, 0.05, 0, false, true},
                                   {3, 2000, 0.10, 0.05, 0, false, true},
                                   {4, 3000, 0.25},
                                   {5, 4000, 0.30},
                                   {6, 5000, 1.50},
                                   {7, 6000, 5.00, 0.05, 0, true},
                                   {8, 7000, 0.10, 0}});
    const std::vector<double> used = used_ratios(t);
    const std::vector<double> expected{1, 2, 5, 6, 30};
    ASSERT_EQ(used.size(), expected.size());
    for (std::size_t k = 0; k < used.size(); ++k) EXPECT_NEAR(used[k], expected[k], 1e-12) << k;
    const RatioSpread s = ratio_spread(t);
    EXPECT_EQ(s.lines, 5);
    EXPECT_NEAR(s.median, 5, 1e-12);
    // |x - 5| = 4 3 0 1 25: median 3.
    EXPECT_NEAR(s.spread, 1.4826 * 3, 1e-12);
    std::vector<int> levels;
    for (int i = 0; i < t.rows; ++i) levels.push_back(outlier_level(t, i, s));
    // 30 is (30 - 5) / 4.4478 = 5.6 spreads out.
    EXPECT_EQ(levels, (std::vector<int>{0, 0, 0, 0, 0, 1, 0, 0}));
    RatioSpread tight = s;
    tight.spread = 2;
    EXPECT_EQ(outlier_level(t, 5, tight), 2);
    tight.spread = 0;
    EXPECT_EQ(outlier_level(t, 5, tight), 0);
}

// ---- Histogram ----------------------------------------------------------------------------------

// Counts per bin of width 1 from 0's multiples; a blend counts once but names both its lines.
TEST(Histogram, CountsTheUsedObservations) {
    const FitTable t = hand_table({{1, 1000, 0.02, 0.05, 0, false, false, 11},    // 0.4
                                   {2, 2000, -0.06, 0.05, 0, false, false, 12},   // -1.2
                                   {3, 3000, 0.09, 0.05, 0, false, true, 13},     // 1.8, blend
                                   {4, 3000, 0.09, 0.05, 0, false, true, 14},     // 1.8, same blend
                                   {5, 4000, 0.01, -0.02, 0, false, false, 15},   // 0.5, infrared
                                   {6, 5000, 0.50, 0.05, 0, true, false, 16},     // left out
                                   {7, 6000, 0.00, 0.05, 0, false, false, 17},    // 0: edge of a bin
                                   {8, 7000, -0.05, 0.05, 0, false, false, 18}}); // -1: edge
    const RatioHistogram h = ratio_histogram(t, 1.0);
    EXPECT_EQ(h.observations, 6);
    EXPECT_DOUBLE_EQ(h.lo, -2);
    EXPECT_DOUBLE_EQ(h.width, 1);
    // [-2,-1) [-1,0) [0,1) [1,2)
    EXPECT_EQ(h.counts, (std::vector<int>{1, 1, 3, 1}));
    EXPECT_EQ(h.lines[0], (std::vector<int>{12}));
    EXPECT_EQ(h.lines[1], (std::vector<int>{18}));
    EXPECT_EQ(h.lines[2], (std::vector<int>{11, 15, 17}));
    EXPECT_EQ(h.lines[3], (std::vector<int>{13, 14}));
    EXPECT_EQ(h.bin_of(-1.2), 0);
    EXPECT_EQ(h.bin_of(0), 2);
    EXPECT_EQ(h.bin_of(2.5), -1);
    EXPECT_DOUBLE_EQ(h.centre(3), 1.5);
    int total = 0;
    for (int c : h.counts) total += c;
    EXPECT_EQ(total, h.observations);
}

TEST(Histogram, BinWidthsReadWell) {
    struct Case {
        std::vector<double> values;
        double width;
    };
    // Quartiles at the 2nd and 6th of 8 sorted values (-2, 1): 2 * 3 / cbrt(8) = 3, rounded up to 5.
    for (const Case& c :
         std::vector<Case>{{{-3, -2, -1, 0, 0, 1, 2, 3}, 5},
                           // Quartiles -1 and 0 give 1.05, but 1200 over at most 120 bins is 10.
                           {{-600, -1, 0, 0, 0, 1, 600}, 10},
                           {{1}, 0.5},
                           {{2, 2, 2, 2}, 0.5}}) {
        EXPECT_DOUBLE_EQ(histogram_width(c.values), c.width);
    }
}

// The normal curve over the bins holds the observations.
TEST(Histogram, NormalCurveHoldsTheObservations) {
    double sum = 0;
    for (double x = -10; x < 10; x += 0.25) sum += normal_count(x + 0.125, 0.8, 50, 0.25);
    EXPECT_NEAR(sum, 50, 1e-6);
    EXPECT_TRUE(std::isnan(normal_count(0, 0, 50, 1)));
}

// On a real listing: every used observation is counted once.
TEST(Histogram, RealListingCountsEveryObservation) {
    if (!have(corpus::corpus_dir() / "generated/blend.fit")) GTEST_SKIP() << "blend.fit is absent";
    const FitStore st = read_listing("generated/blend.fit");
    const RatioHistogram h = ratio_histogram(st.tables[1]);
    EXPECT_EQ(h.observations, 88);
    std::size_t named = 0;
    int counted = 0;
    for (std::size_t k = 0; k < h.counts.size(); ++k) counted += h.counts[k], named += h.lines[k].size();
    EXPECT_EQ(counted, 88);
    EXPECT_GT(named, 88u); // the blends name all their lines
}

// ---- LaTeX ---------------------------------------------------------------------------------------

struct SplitCase {
    const char* name;
    const char* cell;
    bool figure;
    const char* whole;
    const char* fraction;
};

class LatexFigures : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LatexFigures, SplitAtThePoint) {
    const SplitCase& c = GetParam();
    SplitFigure f;
    ASSERT_EQ(split_figure(c.cell, f), c.figure);
    if (!c.figure) return;
    EXPECT_EQ(f.whole, c.whole);
    EXPECT_EQ(f.fraction, c.fraction);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LatexFigures,
    ::testing::Values(SplitCase{"value_and_error", "60778.5497(42)", true, "$60778$", "$.5497(42)$"},
                      SplitCase{"exponent", "-6.6029(32)E-03", true, "$-6$", "$.6029(32)\\times10^{-3}$"},
                      SplitCase{"exponent_plus", "12(3)E+02", true, "$12$", "$(3)\\times10^{2}$"},
                      SplitCase{"exponent_zero", "1.5(2)E+00", true, "$1$", "$.5(2)$"},
                      SplitCase{"error_with_point", "0.1168664(155)", true, "$0$", "$.1168664(155)$"},
                      SplitCase{"no_whole_part", ".25", true, "$0$", "$.25$"},
                      SplitCase{"unicode_minus", "\u22120.9670", true, "$-0$", "$.9670$"},
                      SplitCase{"integer", "42", true, "$42$", ""},
                      SplitCase{"blanks_in_error", "1.23( 4)", true, "$1$", "$.23(4)$"},
                      SplitCase{"label", "A-(B+C)/2", false, "", ""},
                      SplitCase{"not_a_number", "nan", false, "", ""},
                      SplitCase{"stars", "*****", false, "", ""},
                      SplitCase{"unclosed_error", "1.2(3", false, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Latex, EscapesTextAndAlignsFigureColumns) {
    EXPECT_EQ(latex_escape("a_b & 50% #1 {x} $ ~ ^ \\"),
              "a\\_b \\& 50\\% \\#1 \\{x\\} \\$ \\textasciitilde{} \\textasciicircum{} \\textbackslash{}");
    const TextTable t{{"Parameter", "Value"},
                      {{"A", "60778.5492(35)"}, {"-DJ", "-6.60277(193)E-03"}, {"HK_x", "nan"}, {"C", ""}}};
    EXPECT_EQ(latex_tabular(t), "\\begin{tabular}{lr@{}l}\n"
                                "\\hline\n"
                                "Parameter & \\multicolumn{2}{c}{Value} \\\\\n"
                                "\\hline\n"
                                "A & $60778$ & $.5492(35)$ \\\\\n"
                                "-DJ & $-6$ & $.60277(193)\\times10^{-3}$ \\\\\n"
                                "HK\\_x & \\multicolumn{2}{c}{nan} \\\\\n"
                                "C &  &  \\\\\n"
                                "\\hline\n"
                                "\\end{tabular}\n");
    // Group names stay text and counts are figures; a column of words with one number in it stays text.
    const TextTable mixed{
        {"Group", "n"},
        {{"a", "3"}, {"b", "4"}},
    };
    EXPECT_EQ(latex_tabular(mixed).rfind("\\begin{tabular}{lr@{}l}\n", 0), 0u);
    const TextTable words{{"Name"}, {{"x1"}, {"12"}, {"y"}}};
    EXPECT_EQ(latex_tabular(words).rfind("\\begin{tabular}{l}\n", 0), 0u);
}

TEST(Latex, ParametersAsAPaperPrintsThem) {
    std::vector<FitParam> ps(3);
    ps[0].index = 1, ps[0].label = "A", ps[0].written = "60778.5492(35)", ps[0].error = 3.5e-3;
    ps[1].index = 2, ps[1].label = "B", ps[1].written = "5490.000000000(0)", ps[1].error = 0;
    ps[2].index = 3, ps[2].label = "C", ps[2].written = "*****", ps[2].not_a_number = true;
    const TextTable t = parameter_table(ps);
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[0], (std::vector<std::string>{"A", "60778.5492(35)"}));
    EXPECT_EQ(t.rows[1], (std::vector<std::string>{"B", "5490.000000000"})); // fixed: no (0)
    EXPECT_EQ(t.rows[2], (std::vector<std::string>{"C", "*****"}));
}

// ---- The fit summary ------------------------------------------------------------------------------

// The cells of the HTML table with id `id`, row by row (header row left out).
std::vector<std::vector<std::string>> table_cells(const std::string& html, const std::string& id) {
    std::vector<std::vector<std::string>> rows;
    const std::size_t at = html.find("<table id=\"" + id + "\">");
    if (at == std::string::npos) return rows;
    const std::size_t end = html.find("</table>", at);
    const std::string body = html.substr(at, end - at);
    const std::regex tr("<tr>(.*?)</tr>"), td("<td>(.*?)</td>");
    for (auto r = std::sregex_iterator(body.begin(), body.end(), tr); r != std::sregex_iterator(); ++r) {
        const std::string cells = (*r)[1];
        std::vector<std::string> row;
        for (auto c = std::sregex_iterator(cells.begin(), cells.end(), td); c != std::sregex_iterator(); ++c)
            row.push_back((*c)[1]);
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

std::string cell_of(const std::vector<std::vector<std::string>>& rows, const std::string& name) {
    for (const auto& r : rows)
        if (r.size() >= 2 && r[0] == name) return r[1];
    return "(missing)";
}

// The summary holds the numbers it claims: parameters, RMS figures, the worst lines.
TEST(Summary, HoldsTheNumbersItClaims) {
    if (!have(corpus::corpus_dir() / "asym.fit")) GTEST_SKIP() << "asym.fit is absent";
    const std::string path = (corpus::corpus_dir() / "asym.fit").string();
    const FitStore st = read_listing("asym.fit");
    const std::string html = report_html(report_source(st, path, listing_title(path)), 2);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find(listing_title(path)), std::string::npos);
    EXPECT_FALSE(listing_title(path).empty());
    // Self-contained: nothing to fetch.
    EXPECT_EQ(html.find("src="), std::string::npos);
    EXPECT_EQ(html.find("href="), std::string::npos);
    EXPECT_EQ(html.find("nan"), std::string::npos);

    const auto counts = table_cells(html, "counts");
    EXPECT_EQ(cell_of(counts, "Lines requested"), std::to_string(st.nlines));
    EXPECT_EQ(cell_of(counts, "Parameters"), std::to_string(st.nparams));
    EXPECT_EQ(cell_of(counts, "Iteration shown"), "2");

    const IterationInfo& it = st.iterations[1];
    const auto rms = table_cells(html, "rms");
    EXPECT_DOUBLE_EQ(std::stod(cell_of(rms, "Old RMS error")), *it.old_rms_error);
    EXPECT_DOUBLE_EQ(std::stod(cell_of(rms, "New RMS error")), *it.new_rms_error);
    EXPECT_DOUBLE_EQ(std::stod(cell_of(rms, "Microwave RMS (MHz)")), *it.mw_rms);
    EXPECT_EQ(cell_of(rms, "Converged"), "no");
    EXPECT_NEAR(std::stod(cell_of(rms, "Sum of (EST.ERR. \u00f7 |unc.|)\u00b2, not a leverage sum")), 129.35,
                0.01);
    EXPECT_NEAR(std::stod(cell_of(rms, "Robust spread of residual \u00f7 |unc.|")),
                ratio_spread(st.tables[1]).spread, 5e-5);

    const auto params = table_cells(html, "parameters");
    ASSERT_EQ(params.size(), it.params.size());
    for (std::size_t k = 0; k < params.size(); ++k) {
        EXPECT_EQ(params[k][0], std::to_string(it.params[k].index));
        EXPECT_EQ(params[k][3], it.params[k].written);
    }

    const FitTable& t = st.tables[1];
    const auto worst = table_cells(html, "worst");
    ASSERT_EQ(worst.size(), static_cast<std::size_t>(report_worst_lines));
    const std::vector<int> order = order_rows(t, LineColumn::ratio, true);
    for (std::size_t k = 0; k < worst.size(); ++k) {
        const int row = order[k];
        EXPECT_EQ(worst[k][0], std::to_string(t.line_number(row)));
        EXPECT_DOUBLE_EQ(std::stod(worst[k][3]), t.mfs[static_cast<std::size_t>(row)]);
        EXPECT_NEAR(std::stod(worst[k][6]), row_ratio(t, row), 5e-4);
        EXPECT_NEAR(std::stod(worst[k][7]), influence(t, row), 5e-4);
    }
    // Its largest |ratio| first.
    EXPECT_GE(std::fabs(std::stod(worst[0][6])), std::fabs(std::stod(worst[19][6])));

    // Two inline plots, each one complete SVG element.
    std::size_t svgs = 0;
    for (std::size_t at = html.find("<svg "); at != std::string::npos; at = html.find("<svg ", at + 1))
        ++svgs;
    EXPECT_EQ(svgs, 2u);
    std::size_t ends = 0;
    for (std::size_t at = html.find("</svg>"); at != std::string::npos; at = html.find("</svg>", at + 1))
        ++ends;
    EXPECT_EQ(ends, 2u);

    const auto pairs = table_cells(html, "correlations");
    const CorrMatrix m = correlation_matrix(st.correlations, matrix_params(st.iterations), st.nparams);
    const std::vector<CorrPair> strongest = strongest_pairs(m, report_pairs);
    ASSERT_EQ(pairs.size(), strongest.size());
    ASSERT_FALSE(pairs.empty());
    EXPECT_EQ(pairs[0][1], correlation_digits(strongest[0].r).insert(0, strongest[0].r < 0 ? "\u2212" : ""));
}

// The statistics the lead joins come as titled tables after the parameters.
TEST(Summary, TakesExtraTables) {
    FitStore st;
    st.nblocks = 0;
    const TitledTable stats{"Statistics by branch", {{"Group", "n"}, {{"a<b", "3"}}}};
    const std::string html = report_html(report_source(st, "x.fit", ""), 1, std::span(&stats, 1));
    EXPECT_NE(html.find("<h2>Statistics by branch</h2>"), std::string::npos);
    EXPECT_NE(html.find("<td>a&lt;b</td><td>3</td>"), std::string::npos);
    EXPECT_NE(html.find("The listing gives no correlations."), std::string::npos);
}

// A file name of this process alone in the temporary folder: the same tests run at once in other
// processes (the shuffled runs).
std::filesystem::path own_temp(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("fitlens-steer-" + std::to_string(::getpid()) + "-" + name);
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// fitlens-table --report writes the summary of the last iteration, byte for byte what the writer gives.
TEST(Summary, FitlensTableWritesTheSame) {
    const std::string path = (corpus::corpus_dir() / "generated/blend.fit").string();
    if (!have(path)) GTEST_SKIP() << "blend.fit is absent";
    const std::filesystem::path out = own_temp("summary.html");
    std::filesystem::remove(out);
    const std::string cmd =
        std::string(FITLENS_TABLE) + " --nqn 3 --report '" + out.string() + "' '" + path + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const FitStore st = read_listing("generated/blend.fit");
    // With the statistics of all lines, as the window's Statistics view gives them by default.
    const FitTable& last = st.tables[static_cast<std::size_t>(st.nblocks - 1)];
    const int n = table_dqn(last);
    const std::vector<TitledTable> stats{
        {"Statistics by All lines",
         {stats::table_header(n), stats::table_cells(stats::group_stats(last, {}), n)}}};
    EXPECT_EQ(read_all(out.string()), report_html(report_source(st, path, listing_title(path)), 0, stats));
    const auto rms = table_cells(read_all(out.string()), "rms");
    EXPECT_EQ(cell_of(rms, "Converged"), "yes");
    EXPECT_EQ(cell_of(rms, "Sum of leverages (EST.ERR. \u00f7 |unc.|)\u00b2"), "12.000");
    // Nowhere to write: a message, status 1, nothing half-written.
    const std::string bad =
        std::string(FITLENS_TABLE) + " --nqn 3 --report /nonexistent-dir/x.html '" + path + "' 2>/dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
    std::filesystem::remove(out);
}

// Opened once in a real browser, when Debian's chromium is installed here.
TEST(Summary, OpensInABrowser) {
    const char* browser = "/usr/bin/chromium";
    if (!have(browser)) GTEST_SKIP() << "chromium is not installed: the summary is not opened in a browser";
    const std::string path = (corpus::corpus_dir() / "asym.fit").string();
    if (!have(path)) GTEST_SKIP() << "asym.fit is absent";
    const FitStore st = read_listing("asym.fit");
    const std::string html = own_temp("browser.html").string(), png = own_temp("browser.png").string();
    ASSERT_EQ(write_whole_text(html, report_html(report_source(st, path, listing_title(path)), 0)), "");
    std::filesystem::remove(png);
    const std::string cmd = std::string(browser) +
                            " --headless --no-sandbox --disable-gpu --screenshot=" + png + " file://" + html +
                            " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_TRUE(have(png));
    std::filesystem::remove(html);
    std::filesystem::remove(png);
}

// The plots leave out what they cannot place.
TEST(SvgPlot, LeavesOutWhatItCannotPlace) {
    SvgPlot p;
    p.log_y = true;
    p.series = {{"a", "#000", {1, 2, 3, 4}, {10, 0, -1, none}, true, true, false}};
    const std::string s = svg_plot(p);
    std::size_t dots = 0;
    for (std::size_t at = s.find("<circle"); at != std::string::npos; at = s.find("<circle", at + 1)) ++dots;
    EXPECT_EQ(dots, 1u);
    EXPECT_EQ(s.find("nan"), std::string::npos);
    EXPECT_EQ(nice_ticks(0, 1, 5), (std::vector<double>{0, 0.2, 0.4, 0.6000000000000001, 0.8, 1}));
    EXPECT_EQ(xml_escape("a<b & \"c\">"), "a&lt;b &amp; &quot;c&quot;&gt;");
    // Iterations 1 and 2: both ticked, and nothing between them.
    SvgPlot it;
    it.x_integers = true;
    it.series = {{"rms", "#000", {1, 2}, {1.7, 1.0}, true, true, false}};
    const std::string t = svg_plot(it);
    EXPECT_NE(t.find("text-anchor=\"middle\">1</text>"), std::string::npos);
    EXPECT_NE(t.find("text-anchor=\"middle\">2</text>"), std::string::npos);
    EXPECT_EQ(t.find("text-anchor=\"middle\">1.5</text>"), std::string::npos);
}

} // namespace
