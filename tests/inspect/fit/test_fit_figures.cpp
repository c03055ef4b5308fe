// SPDX-License-Identifier: GPL-3.0-or-later
// The fit views' pure figures: parameter states, row and parameter matching, the correlation matrix,
// and the order of the lines table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "fit_figures.h"
#include "fit_store.h"
#include "lines_order.h"

using namespace inspect;

namespace {

// One row of the parameter state table. The error and change go into a made parameter, and the
// state and the ratio are what the figures must give back for it.
struct StateCase {
    const char* name;
    double error, change;
    // The state depends on the size of the change only, while the ratio below keeps its sign.
    ParamState state;
    double ratio; // change / error, worked out by hand; NaN without an error
};

class States : public ::testing::TestWithParam<StateCase> {};

TEST_P(States, FromChangeAndError) {
    const StateCase& c = GetParam();
    // The written text is left empty, so the state must come from the two numbers alone. A later
    // test covers the case where the written digits overrule an error of 0.
    const FitParam p = fixture_param(1, 0, "A", "", 1.0, c.error, c.change);
    EXPECT_EQ(param_state(p), c.state);
    // NaN equals nothing, itself included, so a missing ratio needs its own check. Otherwise the
    // tolerance is relative to the ratio, which means that for the expected ratio of 0 the result
    // must be exactly 0.
    if (std::isnan(c.ratio))
        EXPECT_TRUE(std::isnan(change_over_error(p)));
    else
        EXPECT_NEAR(change_over_error(p), c.ratio, std::fabs(c.ratio) * 1e-12);
}

// Stands for "no ratio" where the error is 0. A plain division would give infinity for a change of
// 1.0 over an error of 0, and the figures must not.
constexpr double no_ratio = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, States,
    ::testing::Values(StateCase{"moving_up", 0.0042, 8.5497, ParamState::moving, 2035.642857142857},
                      StateCase{"moving_down", 3.2e-06, -0.1029e-03, ParamState::moving, -32.15625},
                      StateCase{"within", 0.0035, -0.0005, ParamState::converged, -1.0 / 7},
                      StateCase{"exactly_the_error", 0.5, -0.5, ParamState::converged, -1.0},
                      StateCase{"no_change", 1.55e-06, 0.0, ParamState::converged, 0.0},
                      StateCase{"fixed", 0.0, 0.0, ParamState::fixed, no_ratio},
                      StateCase{"fixed_even_if_it_moved", 0.0, 1.0, ParamState::fixed, no_ratio}),
    [](const auto& info) { return std::string(info.param.name); });

// The count is the digits after the point less the exponent, and never below 0 for a written
// value. The digits in parentheses do not count.
TEST(WrittenDecimals, MantissaAndExponent) {
    EXPECT_EQ(written_decimals("60778.5497(42)"), 4);
    // Four digits after the point and an exponent of -3 give 4 + 3 = 7 decimals.
    EXPECT_EQ(written_decimals("-6.6029(32)E-03"), 7);
    EXPECT_EQ(written_decimals("-1.69983(49)E-03"), 8);
    EXPECT_EQ(written_decimals("5490.000000000(0)"), 9);
    EXPECT_EQ(written_decimals("12(3)E+02"), 0);
    // One digit less an exponent of 2 would be -1, which is held at 0.
    EXPECT_EQ(written_decimals("1.5(3)E+02"), 0);
    EXPECT_EQ(written_decimals("0.116887(46)"), 6);
    // Nothing written gives -1, so that it can be told from a value written without decimals,
    // which gives 0.
    EXPECT_EQ(written_decimals(""), -1);
}

// Exponents of any length are read with bounds: many decimals, or none.
TEST(WrittenDecimals, ExponentsBeyondAnyInteger) {
    // 2147483648 is one more than a 32-bit int holds. A large negative exponent stops at 1000000
    // decimals instead of wrapping round, and a large positive one gives 0.
    EXPECT_EQ(written_decimals("-6.6029(32)E-2147483648"), 1000000);
    EXPECT_EQ(written_decimals("-6.6029(32)E+2147483648"), 0);
    EXPECT_EQ(written_decimals("1.5(3)E-99999999999999999999999"), 1000000);
    EXPECT_EQ(written_decimals("1.5(3)E2147483647"), 0);
}

// An error written with digits but too small for a double reads 0: the parameter still varied.
TEST(States, AnErrorBelowTheDoubleRangeIsNotFixed) {
    // The error arrives as 0.0, but its written digits (32) are not zero, so the parameter is not
    // fixed, and a change against an error of 0 counts as moving.
    EXPECT_EQ(param_state(fixture_param(4, 200, "-DJ", "-6.6029(32)E-2147483648", -0.0, 0.0, -0.1029e-03)),
              ParamState::moving);
    // Here the digits in parentheses are themselves 0, so the written text agrees with the error
    // and the parameter is fixed.
    EXPECT_EQ(param_state(fixture_param(3, 300, "C", "8799.000000000(0)", 8799, 0.0, 0.0)),
              ParamState::fixed);
}

TEST(WrittenDecimals, ExponentsBeyondAnyDoubleDoNotOverflow) {
    // More decimals than any difference is shown with, or none; never a count that wrapped around.
    EXPECT_GT(written_decimals("-6.6029(32)E-2147483648"), 12);
    EXPECT_GT(written_decimals("-6.6029(32)E-99999999999999999999"), 12);
    EXPECT_EQ(written_decimals("-6.6029(32)E+2147483648"), 0);
    EXPECT_EQ(written_decimals("-6.6029(32)E+99999999999999999999"), 0);
    // The values are -0.0 and -1e-300, so the difference is 1e-300. With a million decimals on
    // record, fixed notation is out of the question and the text must fall back to significant
    // digits.
    const FitParam p = fixture_param(3, 0, "-DJ", "-6.6029(32)E-2147483648", -0.0, 0, 0),
                   p0 = fixture_param(3, 0, "-DJ", "-6.6031(32)E-2147483648", -1e-300, 0, 0);
    EXPECT_EQ(difference_text(p, p0), "1e-300");
}

// The difference is the first argument less the second, in fixed notation with the decimals of the
// more finely written of the two values.
TEST(DifferenceText, WithTheDecimalsTheValuesAreWrittenWith) {
    const FitParam a = fixture_param(1, 0, "A", "60778.5492(35)", 60778.5492, 0.0035, 0),
                   a0 = fixture_param(1, 0, "A", "60778.5497(42)", 60778.5497, 0.0042, 0);
    EXPECT_EQ(difference_text(a, a0), "-0.0005");
    // The first value has 5 + 3 = 8 decimals and the second 4 + 3 = 7. The larger count is used:
    // with 7 decimals the difference of 0.00000013 would shrink to 0.0000001.
    const FitParam dj = fixture_param(4, 0, "-DJ", "-6.60277(193)E-03", -6.60277e-03, 1.93e-06, 0),
                   dj0 = fixture_param(4, 0, "-DJ", "-6.6029(32)E-03", -6.6029e-03, 3.2e-06, 0);
    EXPECT_EQ(difference_text(dj, dj0), "0.00000013");
    // Equal values still show their four decimals, and the zero carries no sign.
    EXPECT_EQ(difference_text(a, a), "0.0000");
    // Both are written with 1 + 20 = 21 decimals, too many for fixed notation, so the difference
    // is given in significant digits.
    const FitParam tiny = fixture_param(9, 0, "x", "1.0(1)E-20", 1e-20, 1e-21, 0),
                   tiny0 = fixture_param(9, 0, "x", "3.0(1)E-20", 3e-20, 1e-21, 0);
    EXPECT_EQ(difference_text(tiny, tiny0), "-2e-20");
    EXPECT_EQ(
        difference_text(fixture_param(2, 0, "B", "", 2.5, 1, 0), fixture_param(2, 0, "B", "", 1.0, 1, 0)),
        "1.5"); // nothing written
}

TEST(DifferenceText, HugeDifferencesInSixSignificantDigits) {
    // Fixed notation would print 293 digits (of which a double knows 17) into a short buffer.
    const FitParam a = fixture_param(1, 0, "A", "6.07785497(42)E+300", 6.07785497e300, 4.2e292, 0),
                   a0 = fixture_param(1, 0, "A", "6.07785492(35)E+300", 6.07785492e300, 3.5e292, 0);
    // An exponent of 300 leaves no decimals, so the count of decimals alone would not keep this
    // out of fixed notation; the size of the difference has to be looked at too.
    EXPECT_EQ(difference_text(a, a0), "5e+292");
    const FitParam b = fixture_param(2, 0, "B", "3000000000000000(1)", 3e15, 1, 0),
                   b0 = fixture_param(2, 0, "B", "1000000000000000(1)", 1e15, 1, 0);
    EXPECT_EQ(difference_text(b, b0), "2e+15");
    // A difference of 2e14 is still written out whole, while 2e15 above is not, so these two cases
    // hold the switch between the notations from both sides.
    const FitParam c = fixture_param(2, 0, "B", "300000000000000(1)", 3e14, 1, 0),
                   c0 = fixture_param(2, 0, "B", "100000000000000(1)", 1e14, 1, 0);
    EXPECT_EQ(difference_text(c, c0), "200000000000000");
}

// The result has one entry for each current parameter: its position in the reference list, or -1
// if the reference lacks that index. Here index 4 is found at position 2, index 3 nowhere and
// index 1 at position 0.
TEST(MatchParams, ByIndexWhateverTheOrder) {
    const std::vector<FitParam> ref = {fixture_param(1, 0, "A", "", 1, 1, 0),
                                       fixture_param(2, 0, "B", "", 2, 1, 0),
                                       fixture_param(4, 0, "DJ", "", 4, 1, 0)};
    const std::vector<FitParam> cur = {fixture_param(4, 0, "DJ", "", 4, 1, 0),
                                       fixture_param(3, 0, "C", "", 3, 1, 0),
                                       fixture_param(1, 0, "A", "", 1, 1, 0)};
    EXPECT_EQ(match_params(cur, ref), (std::vector<int>{2, -1, 0}));
    // An empty reference still gives one entry for each current parameter, so callers can index
    // the result by row.
    EXPECT_TRUE(match_params(cur, {}).size() == 3 && match_params(cur, {})[0] == -1);
}

// Lines as (N Ka Kc) <- (N Ka Kc) with a frequency; residuals follow the row.
std::vector<Line> lines_abc() {
    // After the two sets of quantum numbers come the frequency, the residual and the uncertainty.
    // All four lines differ in quantum numbers and in frequency, so each has just one partner.
    return {
        {{1, 0, 1}, {0, 0, 0}, 1000.0, 0.01, 0.05},
        {{2, 1, 1}, {1, 0, 1}, 2000.0, 0.02, 0.05},
        {{3, 1, 2}, {2, 1, 1}, 3000.0, -0.03, 0.05},
        {{4, 0, 4}, {3, 1, 3}, 4000.0, 0.04, -0.1},
    };
}

TEST(MatchRows, SameLinesMatchRowByRow) {
    const FitTable a = make_table(3, lines_abc());
    std::vector<Line> moved = lines_abc();
    for (auto& l : moved) l.res *= 2; // only residuals moved
    const FitTable b = make_table(3, moved);
    // The current table comes first and the reference second. The entry ref_row[i] is the
    // reference row that belongs to current row i.
    const RowMatch m = match_rows(b, a);
    EXPECT_TRUE(m.same_lines);
    EXPECT_EQ(m.matched, 4);
    EXPECT_EQ(m.ref_row, (std::vector<int>{0, 1, 2, 3}));
}

// Rows alike but numbered otherwise are other records of the fit's input: not paired by position.
TEST(MatchRows, RowsOfOtherLineNumbersAreNotTheSameLines) {
    // Both tables get the same numbers with a gap at 3, which shows that the numbers need to agree
    // with each other, not to run without a break.
    FitTable a = make_table(3, lines_abc()), b = make_table(3, lines_abc());
    a.line = {1, 2, 4, 5};
    b.line = {1, 2, 4, 5};
    EXPECT_TRUE(match_rows(b, a).same_lines);
    // Only the third row's number changes, from 4 to 3. That alone is enough to end the row by row
    // pairing.
    b.line = {1, 2, 3, 5};
    const RowMatch m = match_rows(b, a);
    EXPECT_FALSE(m.same_lines);
    // Quantum numbers and frequency still find each one.
    EXPECT_EQ(m.matched, 4);
}

// One way of building a current table out of the lines above, with the reference row expected for
// each of its rows.
struct RowCase {
    const char* name;
    std::vector<int> cur; // rows of lines_abc() (or -1 for a line it lacks) making the current table
    std::vector<int> expected;
};

class MatchByLine : public ::testing::TestWithParam<RowCase> {};

TEST_P(MatchByLine, QuantumNumbersAndFrequency) {
    const RowCase& c = GetParam();
    const std::vector<Line> all = lines_abc();
    std::vector<Line> cur;
    for (int k : c.cur) {
        if (k >= 0) {
            cur.push_back(all[static_cast<std::size_t>(k)]);
        } else {
            // The copy keeps the first line's quantum numbers but moves its frequency from 1000.0
            // to 1000.5. A match on quantum numbers alone would pair it wrongly.
            Line extra = all[0];
            extra.mfs = 1000.5; // same quantum numbers, another frequency: a different line
            cur.push_back(extra);
        }
    }
    const RowMatch m = match_rows(make_table(3, cur), make_table(3, all));
    // None of the cases is the reference row for row, so all of them must go through the search by
    // line, also the one whose row count is the same.
    EXPECT_FALSE(m.same_lines);
    EXPECT_EQ(m.ref_row, c.expected);
    int matched = 0;
    // Each comparison adds 1 for a row with a partner, so the count of matches is checked against
    // the expected rows themselves.
    for (int r : c.expected) matched += r >= 0;
    EXPECT_EQ(m.matched, matched);
}

INSTANTIATE_TEST_SUITE_P(Cases, MatchByLine,
                         ::testing::Values(RowCase{"reordered", {3, 1, 0, 2}, {3, 1, 0, 2}},
                                           RowCase{"one_left_out", {0, 2, 3}, {0, 2, 3}},
                                           RowCase{"one_new", {0, 1, -1, 2, 3}, {0, 1, -1, 2, 3}},
                                           RowCase{"same_count_other_line", {0, 1, 2, -1}, {0, 1, 2, -1}},
                                           RowCase{"a_line_twice_pairs_once", {1, 1}, {1, -1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MatchRows, RepeatedLinesPairInOrder) {
    std::vector<Line> ref = lines_abc();
    ref.push_back(ref[1]); // row 4 measures line 1 again
    std::vector<Line> cur = {ref[1], ref[0], ref[1]};
    const RowMatch m = match_rows(make_table(3, cur), make_table(3, ref));
    EXPECT_EQ(m.ref_row, (std::vector<int>{1, 0, 4}));
}

TEST(MatchRows, DifferentQuantumNumberLayoutsMatchNothing) {
    // Two quantum numbers per state against three in the reference. The frequency of 1000.0 is the
    // same as in the reference's first line, so only the layout keeps them apart.
    FitTable two = make_table(2, {{{1, 0}, {0, 0}, 1000.0, 0.01, 0.05}});
    const RowMatch m = match_rows(two, make_table(3, lines_abc()));
    EXPECT_EQ(m.ref_row, (std::vector<int>{-1}));
    EXPECT_EQ(m.matched, 0);
    // A table without rows gives an empty list, not a single -1.
    EXPECT_EQ(match_rows(FitTable{}, two).ref_row.size(), 0u);
}

// Checking each row against each other one would take up to 20000 x 20000 = 400 million
// comparisons, so this also shows a search that grows too fast. The quantum numbers repeat every
// 7000 lines, and only the frequency, different for each line, tells the repeats apart.
TEST(MatchRows, LargeShuffledTablesMatchEveryRow) {
    std::vector<Line> ref;
    for (int i = 0; i < 20000; ++i)
        ref.push_back(
            {{i % 50, i / 50 % 20, i % 7}, {i % 50, i / 50 % 20 + 1, i % 7}, 1000.0 + i, 0.0, 0.05});
    // The reversed order makes the answer easy to state: current row i is reference row 19999 - i.
    std::vector<Line> cur(ref.rbegin(), ref.rend());
    const RowMatch m = match_rows(make_table(3, cur), make_table(3, ref));
    ASSERT_EQ(m.matched, 20000);
    // The assertion ends the test at the first wrong row instead of reporting thousands of them.
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(m.ref_row[static_cast<std::size_t>(i)], 19999 - i);
}

TEST(NormalisedResidual, ZeroUncertaintyHasNone) {
    const FitTable t =
        make_table(3, {{{1, 0, 1}, {0, 0, 0}, 1.0, 0.2, 0.05}, {{1, 0, 1}, {0, 0, 0}, 2.0, 0.2, 0.0}});
    // The residual of 0.2 over the uncertainty of 0.05 gives 4. With an uncertainty of 0 the
    // result is NaN, not infinity.
    EXPECT_DOUBLE_EQ(normalised_residual(t, 0), 4.0);
    EXPECT_TRUE(std::isnan(normalised_residual(t, 1)));
}

TEST(CorrelationMatrix, OneTriangleFillsBoth) {
    const std::vector<FitParam> ps = {fixture_param(1, 0, "A", "", 0, 1, 0),
                                      fixture_param(2, 0, "B", "", 0, 1, 0),
                                      fixture_param(3, 0, "DJK", "", 0, 1, 0)};
    // Triples name parameters by the listing's index, which starts at 1 here, while the matrix is
    // addressed by position from 0. So the triple {1, 2, 0.5} is read at (0, 1) and (1, 0).
    const std::vector<FitCorrelation> tri = {{1, 2, 0.5}, {2, 3, -0.967}};
    const CorrMatrix m = correlation_matrix(tri, ps);
    ASSERT_EQ(m.n, 3);
    EXPECT_EQ(m.labels, (std::vector<std::string>{"A", "B", "DJK"}));
    EXPECT_DOUBLE_EQ(m.at(0, 1), 0.5);
    EXPECT_DOUBLE_EQ(m.at(1, 0), 0.5);
    EXPECT_DOUBLE_EQ(m.at(2, 1), -0.967);
    // No triple names a parameter with itself; the diagonal is 1 all the same.
    EXPECT_DOUBLE_EQ(m.at(1, 1), 1.0);
    EXPECT_TRUE(std::isnan(m.at(0, 2))); // the listing gave no value for A - DJK
}

TEST(CorrelationMatrix, IndicesWithoutRowsAreNamedByIndex) {
    const std::vector<FitParam> ps = {fixture_param(2, 0, "B", "", 0, 1, 0)};
    // The header counts 7 parameters, so indices 5 and 7 are the listing's.
    const CorrMatrix m = correlation_matrix(std::vector<FitCorrelation>{{2, 7, 0.1}, {5, 2, 0.2}}, ps, 7);
    ASSERT_EQ(m.n, 3);
    // Parameters with rows come first, then the others by rising index, not in the order the
    // triples name them: 7 is named before 5 but stands after it.
    EXPECT_EQ(m.labels, (std::vector<std::string>{"B", "#5", "#7"}));
    EXPECT_EQ(m.index, (std::vector<int>{2, 5, 7}));
    EXPECT_DOUBLE_EQ(m.at(0, 2), 0.1);
    EXPECT_DOUBLE_EQ(m.at(1, 0), 0.2);
    // Without triples there is no matrix, even though a parameter row is given.
    EXPECT_EQ(correlation_matrix({}, ps).n, 0);
}

// Triples {i, i + 1} for i = 1..last: a block naming last + 1 parameters in 16 bytes each.
std::vector<FitCorrelation> chain(int last) {
    std::vector<FitCorrelation> t;
    for (int i = 1; i <= last; ++i) t.push_back({i, i + 1, 0.5});
    return t;
}

// One case for the matrix's size limit: what the listing holds, and which parameters and counts
// must come out.
struct BoundCase {
    const char* name;
    int listed;            // the header's parameter count
    std::vector<int> rows; // parameter rows' indices
    std::vector<FitCorrelation> triples;
    std::vector<int> index; // the matrix's parameters, in order
    std::size_t outside;    // triples naming a parameter the listing does not have
    // The parameter count for which the matrix was refused, or 0 when it was built.
    int too_large;
};

class MatrixBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(MatrixBound, HoldsOnlyTheListingsParameters) {
    const BoundCase& c = GetParam();
    std::vector<FitParam> ps;
    for (int i : c.rows) ps.push_back(fixture_param(i, 0, "P", "", 0, 1, 0));
    const CorrMatrix m = correlation_matrix(c.triples, ps, c.listed);
    EXPECT_EQ(m.index, c.index);
    EXPECT_EQ(m.n, static_cast<int>(c.index.size()));
    // The size is bounded by the header's count or the number of rows, whichever is larger,
    // however many names the triples bring.
    EXPECT_LE(m.n, std::max(c.listed, static_cast<int>(c.rows.size())));
    // The values are held as a full square, so memory grows with the square of the parameters
    // kept. This is why the bound matters.
    EXPECT_EQ(m.r.size(), c.index.size() * c.index.size());
    EXPECT_EQ(m.labels.size(), c.index.size());
    EXPECT_EQ(m.outside, c.outside);
    EXPECT_EQ(m.too_large, c.too_large);
}

// In the first case only the 4 triples within 1 to 5 are kept, so 70000 - 4 = 69996 are outside. A
// parameter with a row belongs even if its index is above the count, such as 9 in a listing of 2,
// and rows keep their given order. The count of 2000000000 costs nothing because only three
// parameters are named. Index 0 is as far outside as -3.
INSTANTIATE_TEST_SUITE_P(
    CorrelationMatrix, MatrixBound,
    ::testing::Values(
        // 0.8 MB of triples naming 70,001 parameters in a listing of 5.
        BoundCase{"seventy_thousand_names_five_listed",
                  5,
                  {1, 2, 3, 4, 5},
                  chain(70000),
                  {1, 2, 3, 4, 5},
                  69996,
                  0},
        BoundCase{"rows_only_without_a_header_count", 0, {2}, {{2, 7, 0.1}, {5, 2, 0.2}}, {2}, 2, 0},
        BoundCase{"indices_within_the_count_join",
                  3,
                  {2},
                  {{2, 7, 0.1}, {5, 2, 0.2}, {1, 3, 0.3}},
                  {2, 1, 3},
                  2,
                  0},
        // The rows fill the count already: index 2 finds no room.
        BoundCase{
            "no_room_beside_the_rows", 2, {9, 1}, {{9, 1, 0.1}, {2, 9, 0.2}, {3, 1, 0.3}}, {9, 1}, 2, 0},
        BoundCase{"huge_header_count_few_names",
                  2000000000,
                  {1},
                  {{1, 1500000000, 0.1}, {1, 2, 0.2}},
                  {1, 2, 1500000000},
                  0,
                  0},
        BoundCase{
            "negative_indices_are_outside", 4, {1}, {{1, -3, 0.1}, {0, 1, 0.2}, {1, 2, 0.3}}, {1, 2}, 2, 0},
        // A listing that does count 70,000 parameters: more than a matrix is built for, refused unbuilt.
        BoundCase{"seventy_thousand_listed", 70000, {}, chain(70000), {}, 0, 70000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CorrelationMatrix, LaterTripleOfAPairWinsInBothTriangles) {
    const std::vector<FitParam> ps = {fixture_param(1, 0, "A", "", 0, 1, 0),
                                      fixture_param(2, 0, "B", "", 0, 1, 0),
                                      fixture_param(3, 0, "C", "", 0, 1, 0)};
    // The expected values are those for A with B and A with C, with NaN where no triple names the
    // pair.
    const struct {
        std::vector<FitCorrelation> triples;
        double ab, ac;
    } cases[] = {
        {{{1, 2, 0.1}, {2, 1, 0.2}}, 0.2, NAN},
        {{{2, 1, 0.2}, {1, 2, 0.3}}, 0.3, NAN},
        {{{2, 1, 0.2}, {1, 3, 0.4}, {3, 1, 0.5}, {1, 3, 0.6}}, 0.2, 0.6},
        {{{3, 1, 0.5}}, NAN, 0.5},
    };
    for (const auto& c : cases) {
        const CorrMatrix m = correlation_matrix(c.triples, ps);
        ASSERT_EQ(m.n, 3);
        // Both places of a pair are read. If a later triple overwrote only the place it names, {1,
        // 2, 0.1} followed by {2, 1, 0.2} would leave 0.1 on one side and 0.2 on the other.
        for (const auto& [x, y, want] : {std::tuple{0, 1, c.ab}, std::tuple{0, 2, c.ac}}) {
            SCOPED_TRACE(std::to_string(c.triples.size()) + " triples, " + std::to_string(x) + "-" +
                         std::to_string(y));
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(m.at(x, y)));
                EXPECT_TRUE(std::isnan(m.at(y, x)));
            } else {
                EXPECT_EQ(m.at(x, y), want);
                EXPECT_EQ(m.at(y, x), want);
            }
        }
        // No case names B with C, so nothing may spill over into that place.
        EXPECT_TRUE(std::isnan(m.at(1, 2)));
        EXPECT_EQ(m.at(2, 2), 1.0);
    }
}

TEST(StrongestPairs, SameAsSortingAllPairs) {
    // Many equal magnitudes, so the order of ties counts.
    const int n = 40;
    std::vector<FitParam> ps;
    std::vector<FitCorrelation> tri;
    // The formula gives only multiples of a quarter from -1 to 1, so many pairs share a magnitude,
    // some with opposite signs. The pairs left out by the condition stay NaN and must not be
    // listed.
    for (int i = 1; i <= n; ++i) {
        ps.push_back(fixture_param(i, 0, "P", "", 0, 1, 0));
        for (int j = i + 1; j <= n; ++j)
            if ((i * 7 + j * 3) % 11 != 0) tri.push_back({i, j, ((i * 13 + j * 5) % 9 - 4) / 4.0});
    }
    const CorrMatrix m = correlation_matrix(tri, ps);
    std::vector<CorrPair> all;
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            if (!std::isnan(m.at(a, b))) all.push_back({a, b, m.at(a, b)});
    // The sort must be stable: pairs were collected by rising a and then b, and pairs of equal
    // magnitude have to keep that order. The function under test must break ties the same way at
    // each limit.
    std::stable_sort(all.begin(), all.end(),
                     [](const CorrPair& x, const CorrPair& y) { return std::fabs(x.r) > std::fabs(y.r); });
    for (std::size_t limit :
         {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{100}, all.size() + 5}) {
        const std::vector<CorrPair> top = strongest_pairs(m, limit);
        // The limits run from none to five more than there are pairs, so the result is cut at
        // whichever is smaller.
        ASSERT_EQ(top.size(), std::min(limit, all.size())) << limit;
        for (std::size_t k = 0; k < top.size(); ++k) {
            EXPECT_EQ(top[k].a, all[k].a) << limit << " " << k;
            EXPECT_EQ(top[k].b, all[k].b) << limit << " " << k;
            EXPECT_EQ(top[k].r, all[k].r) << limit << " " << k;
        }
    }
}

TEST(StrongestPairs, ByMagnitudeEachPairOnce) {
    const std::vector<FitParam> ps = {
        fixture_param(1, 0, "A", "", 0, 1, 0), fixture_param(2, 0, "B", "", 0, 1, 0),
        fixture_param(3, 0, "C", "", 0, 1, 0), fixture_param(4, 0, "D", "", 0, 1, 0)};
    // Both triangles, as real listings print them.
    const std::vector<FitCorrelation> all = {{1, 2, 0.3},  {2, 1, 0.3},  {1, 3, -0.99}, {3, 1, -0.99},
                                             {2, 4, 0.95}, {4, 2, 0.95}, {3, 4, 0.0},   {4, 3, 0.0}};
    const std::vector<CorrPair> top = strongest_pairs(correlation_matrix(all, ps), 3);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].a, 0);
    EXPECT_EQ(top[0].b, 2);
    // Pairs are ranked by magnitude, but the value given back keeps its sign.
    EXPECT_DOUBLE_EQ(top[0].r, -0.99);
    EXPECT_EQ(top[1].a, 1);
    EXPECT_EQ(top[1].b, 3);
    EXPECT_DOUBLE_EQ(top[2].r, 0.3);
    // Four of the six possible pairs have a value. C with D counts although its r is 0, since a
    // given zero is not a missing value.
    EXPECT_EQ(strongest_pairs(correlation_matrix(all, ps), 100).size(), 4u); // A-D, B-C have no value
}

TEST(PairText, AsTheReadOutWritesIt) {
    // The text uses an en dash between the names and a true minus sign before the digits, not the
    // hyphen, which can be part of a name.
    EXPECT_EQ(pair_text("B", "DJK", -0.967), "B \u2013 DJK: r = \u22120.9670");
    EXPECT_EQ(pair_text("A-(B+C)/2", "E(0)", 0.70836), "A-(B+C)/2 \u2013 E(0): r = 0.7084");
    // At four decimals this rounds to zero, and the minus sign is dropped with it.
    EXPECT_EQ(pair_text("A", "B", -0.00004), "A \u2013 B: r = 0.0000");
    EXPECT_EQ(pair_text("A", "B", -0.999845), "A \u2013 B: r = \u22120.9998");
    EXPECT_EQ(pair_text("A", "B", 1), "A \u2013 B: r = 1.0000");
    EXPECT_EQ(pair_text("A", "B", std::nan("")), "A \u2013 B: not given");
}

// The list of pairs and the read-out write a pair from the same parts.
TEST(PairText, TheListTakesTheReadOutsParts) {
    const PairText t = pair_parts("B", "DJK", -0.967);
    EXPECT_EQ(t.names, "B \u2013 DJK");
    EXPECT_EQ(t.r, "\u22120.9670");
    EXPECT_EQ(pair_parts("A", "B", -0.00004).r, "0.0000");
    // A missing r leaves this part empty; the words "not given" appear only in the joined text.
    EXPECT_EQ(pair_parts("A", "B", std::nan("")).r, "");
}

TEST(CorrelationDigits, AnRBelowOneNeverReadsAsOne) {
    // Digits are given for the magnitude only. Four decimals are the rule, with more added only
    // while a value below 1 would round to 1: 0.999996 is 1.0000 with four and 1.00000 with five,
    // so it is shown with six.
    const struct {
        double r;
        const char* text;
    } cases[] = {{0.5, "0.5000"},
                 {-0.999845, "0.9998"},
                 {0.99995, "0.99995"},
                 {-0.999996, "0.999996"},
                 {0.99999996, "0.99999996"},
                 {1, "1.0000"},
                 {-1, "1.0000"},
                 {0, "0.0000"}};
    for (const auto& c : cases) EXPECT_EQ(correlation_digits(c.r), c.text) << c.r;
    // The largest double below 1 is the hardest case. The search is tied to position 0, so a
    // result of 0 means that the text starts with 0.9999.
    EXPECT_EQ(correlation_digits(std::nextafter(1.0, 0.0)).rfind("0.9999", 0), 0u);
    EXPECT_EQ(correlation_digits(std::nan("")), "");
}

TEST(CorrelationDigits, AnyMagnitudeWhole) {
    // A broken listing's r far beyond 1 is shown as it is, not cut off.
    for (double r : {1e50, -1e300, 1.7976931348623157e308}) {
        const std::string digits = correlation_digits(r);
        // A shorter text would make the subtraction below wrap round, so the test stops here
        // first.
        ASSERT_GT(digits.size(), 5u);
        EXPECT_EQ(digits.substr(digits.size() - 5), ".0000") << r;
        // Reading the text back must give the very same magnitude. The largest double has 309
        // digits before the point, so any cut in the text would show here.
        EXPECT_EQ(std::strtod(digits.c_str(), nullptr), std::fabs(r)) << r;
    }
}

TEST(WithoutNegativeZero, OnlyAZeroLosesItsSign) {
    EXPECT_EQ(without_negative_zero("-0.00000"), "0.00000");
    EXPECT_EQ(without_negative_zero("-0"), "0");
    EXPECT_EQ(without_negative_zero("-0.00001"), "-0.00001");
    // The zeros in the exponent do not make this a zero; the 1 in front keeps the sign.
    EXPECT_EQ(without_negative_zero("-1e-07"), "-1e-07");
    EXPECT_EQ(without_negative_zero("0.5"), "0.5");
}

TEST(MatrixParams, TheLastIterationThatListsAny) {
    // The third iteration stays without parameters, so the second one's two are expected. With no
    // parameters in any iteration the result is empty.
    std::vector<IterationInfo> its(3);
    its[0].params = {fixture_param(1, 0, "A", "", 0, 1, 0)};
    its[1].params = {fixture_param(1, 0, "A", "", 0, 1, 0), fixture_param(2, 0, "B", "", 0, 1, 0)};
    EXPECT_EQ(matrix_params(its).size(), 2u);
    EXPECT_TRUE(matrix_params(std::vector<IterationInfo>(2)).empty());
}

TEST(OrderByKey, EqualKeysKeepRowOrderAndNaNGoesLast) {
    const std::vector<double> keys{2, NAN, 1, 2, -3, NAN, 1};
    const auto key = [&keys](int i) { return keys[static_cast<std::size_t>(i)]; };
    EXPECT_EQ(order_by_key(7, key, false), (std::vector<int>{4, 2, 6, 0, 3, 1, 5}));
    // The falling order is not the rising one reversed: the equal keys in rows 0 and 3 stay in
    // that order, and the NaN rows 1 and 5 are last both ways.
    EXPECT_EQ(order_by_key(7, key, true), (std::vector<int>{0, 3, 2, 6, 4, 1, 5}));
    EXPECT_TRUE(order_by_key(0, key, true).empty());
    // A negative count is taken as no rows.
    EXPECT_TRUE(order_by_key(-1, key, true).empty());
}

// The largest value must be more than 100 times the smallest, counting only finite values above 0.
// So 661.4 over 0.236, about 2800, asks for a log scale, while 0.5 and 3.0, left after dropping 0
// and -100, do not.
TEST(LogScale, MoreThanTwoDecades) {
    EXPECT_TRUE(wants_log_scale(std::vector<double>{661.4, 0.236, 0.245}));
    EXPECT_FALSE(wants_log_scale(std::vector<double>{10.0, 1000.0})); // exactly two decades
    EXPECT_TRUE(wants_log_scale(std::vector<double>{10.0, 1000.01}));
    EXPECT_FALSE(wants_log_scale(std::vector<double>{0.0, 0.5, 3.0, -100.0})); // 0 and less do not count
    EXPECT_FALSE(wants_log_scale(std::vector<double>{NAN, INFINITY, 1.0}));
    EXPECT_FALSE(wants_log_scale({}));
}

} // namespace
