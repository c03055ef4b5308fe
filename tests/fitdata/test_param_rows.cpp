// SPDX-License-Identifier: GPL-3.0-or-later
// Parameter rows at the edges: numbers beyond the double range, exponents beyond any integer, and rows
// whose numbers the listing does not hold (a diverged fit's "nan" and "*****", a missing parenthesis, a
// row longer than a line is read).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "fitinfo.h"
#include "listing.h"
#include "scan.h"
#include "store.h"

using namespace listing;

namespace {

double num(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

std::string prow(int i, const char* label, const std::string& numbers) {
    char b[64];
    std::snprintf(b, sizeof b, "%4d%14d%11s", i, 100 * i, label);
    return b + numbers;
}

// Each number of a row is its text read by strtod, the error scaled by the value's last decimal.
struct NumberCase {
    const char* name;
    std::string numbers; // the row after its label
    double value, error, change;
};

std::vector<NumberCase> number_cases() {
    const std::string zeros340(340, '0'), nines400(400, '9');
    return {
        {"plain", "       60778.5497( 42)           8.5497", num("60778.5497"), num("42e-4"), num("8.5497")},
        // Below the smallest double without an exponent: 0, not an infinity.
        {"tiny_value_without_exponent", "   0." + zeros340 + "1(5)    0.0", 0.0, 0.0, 0.0},
        {"subnormal_value", "   0." + std::string(310, '0') + "1(5)    0.0",
         num("0." + std::string(310, '0') + "1"), num("5e-311"), 0.0},
        // An error beyond the largest double with a negative exponent: an infinity, not 0.
        {"huge_error_with_negative_exponent", "   1.5(" + nines400 + ")E-03    0.1E-03", num("1.5E-03"),
         HUGE_VAL, num("0.1E-03")},
        {"huge_value_with_negative_exponent", "   1" + std::string(400, '0') + ".5(3)E-03    0.0",
         num("1" + std::string(400, '0') + ".5E-03"), num("3e-4"), 0.0},
        {"exponent_beyond_int", "    -6.6029( 32)E-2147483648      -0.1029E-03", -0.0, 0.0,
         num("-0.1029E-03")},
        {"exponent_beyond_int_positive", "    -6.6029( 32)E+2147483648      0.0", -HUGE_VAL, HUGE_VAL, 0.0},
    };
}

class ParamNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(ParamNumber, ReadsAsStrtod) {
    const NumberCase& c = GetParam();
    FitParam p;
    ASSERT_TRUE(parse_param_row(prow(3, "-DJ", c.numbers), p));
    EXPECT_FALSE(p.not_a_number);
    EXPECT_EQ(p.value, c.value);
    EXPECT_EQ(std::signbit(p.value), std::signbit(c.value));
    EXPECT_EQ(p.error, c.error);
    EXPECT_EQ(p.change, c.change);
    EXPECT_EQ(p.label, "-DJ");
}

INSTANTIATE_TEST_SUITE_P(Rows, ParamNumber, testing::ValuesIn(number_cases()),
                         [](const testing::TestParamInfo<NumberCase>& i) {
                             return std::string(i.param.name);
                         });

const std::string heading =
    "                                NEW PARAMETER (EST. ERROR) -- CHANGE THIS ITERATION";
const std::string title = "Made-up molecule, parameters                            Thu Jan  1 00:00:00 2026";

// A listing of one block whose parameter list holds `middle` between two good rows.
std::string listing_with(const std::string& middle) {
    return join({title, header(1, 3, 5), marker(),
                 row(Row{1, {1, 0, 1}, 10.5, 10.25, 0.25, 0.05, false, 0, 0}), heading,
                 prow(1, "A", "       60778.5497( 42)           8.5497"), middle,
                 prow(3, "C", "        1234.5678(  9)          -0.0001"),
                 " MICROWAVE AVG =        0.000614 MHz, IR AVG =        0.00000", rms_line(0.25),
                 sigma_line(1, 1, 0.5), title});
}

struct UnreadCase {
    const char* name;
    std::string middle;
};

std::vector<UnreadCase> unread_cases() {
    return {
        {"nan_value", prow(2, "B", "             nan(  0)              nan")},
        {"inf_value", prow(2, "B", "             inf(  0)              inf")},
        {"stars_value", prow(2, "B", "     ***********(***)      ***********")},
        {"stars_change", prow(2, "B", "       60778.5497( 42)      ***********")},
        {"missing_parenthesis", prow(2, "B", "       60778.5497  42)           8.5497")},
        {"no_parentheses", prow(2, "B", "       60778.5497               8.5497")},
        {"longer_than_a_line", prow(2, "B", std::string(230, ' ') + "60778.5497( 42)           8.5497")},
    };
}

class ParamUnread : public testing::TestWithParam<UnreadCase> {};

// The row stands in the list marked as having no numbers, and the rows after it are read.
TEST_P(ParamUnread, IsMarkedAndTheListGoesOn) {
    FitStore st;
    ASSERT_TRUE(scan_text(listing_with(GetParam().middle), 3, st).ok);
    EXPECT_FALSE(st.incomplete);
    ASSERT_EQ(st.nblocks, 1);
    const std::vector<FitParam>& ps = st.iterations.at(0).params;
    ASSERT_EQ(ps.size(), 3u);
    EXPECT_FALSE(ps[0].not_a_number);
    EXPECT_EQ(ps[0].value, num("60778.5497"));
    EXPECT_TRUE(ps[1].not_a_number);
    EXPECT_EQ(ps[1].index, 2);
    EXPECT_EQ(ps[1].code, 200);
    EXPECT_EQ(ps[1].label, "B");
    EXPECT_TRUE(std::isnan(ps[1].value));
    EXPECT_TRUE(std::isnan(ps[1].error));
    EXPECT_TRUE(std::isnan(ps[1].change));
    EXPECT_FALSE(ps[2].not_a_number);
    EXPECT_EQ(ps[2].index, 3);
    EXPECT_EQ(ps[2].value, num("1234.5678"));
    EXPECT_EQ(ps[2].change, num("-0.0001"));
}

INSTANTIATE_TEST_SUITE_P(Rows, ParamUnread, testing::ValuesIn(unread_cases()),
                         [](const testing::TestParamInfo<UnreadCase>& i) {
                             return std::string(i.param.name);
                         });

// A row longer than a line is read whose rest is blanks is read whole.
TEST(ParamRows, TrailingBlanksPastTheLineLengthAreNoCut) {
    FitStore st;
    ASSERT_TRUE(scan_text(listing_with(prow(2, "B", "   1.25( 3)   0.5") + std::string(300, ' ')), 3, st).ok);
    const std::vector<FitParam>& ps = st.iterations.at(0).params;
    ASSERT_EQ(ps.size(), 3u);
    EXPECT_FALSE(ps[1].not_a_number);
    EXPECT_EQ(ps[1].value, 1.25);
}

} // namespace
