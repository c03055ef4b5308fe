// SPDX-License-Identifier: GPL-3.0-or-later
// The one number lexer of the scan and the fit's figures, case by case with fixed values; the counts
// the fit's figures are read with; and the store's per-row accessors.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fitinfo.h"
#include "number_lex.h"
#include "scan.h"
#include "store.h"

namespace {

// Tables of short texts, each with the expected end offset and value, drive the decimal, column,
// count, integer and exponent readers. Each of these readers returns the offset just past what it
// read, or `none`, and writes its number through a reference. The tests preset that variable, so a
// reader that finds nothing must leave the preset in place. Later tests push the same limits
// through a parameter row and whole listings, where two readers meet the same text, and the last
// one checks the per-row accessors on a table filled by hand.
constexpr std::size_t none = std::string_view::npos;

// Hexadecimal text of a double, exact to the last bit. Unlike ==, it tells -0.0 from 0.0, and a
// failed comparison prints both values readably.
std::string bits(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%a", v);
    return b;
}

struct DecimalCase {
    const char* name;
    std::string text;
    // Offset one past the last character taken. An exponent mark with no digits after it is left
    // unread, so "1.5e" ends at 3.
    std::size_t end; // none: no number there
    double value;    // compared to the bit, so the sign of a zero counts
};

// Most values sit on a rounding or range edge. 9007199254740993 is 2^53+1, halfway between two
// doubles, and goes to the even one, ...992. The two texts near 2.47e-324 lie on either side of
// half the smallest subnormal, so one rounds up to it and the other to 0. "0x10" must stop after
// its "0", where strtod would go on to read 16.
std::vector<DecimalCase> decimal_cases() {
    return {
        {"plain", "60778.5497", 10, 60778.5497},
        {"minus_zero", "-0", 2, -0.0},
        {"minus_zero_with_decimals", "-0.00000", 8, -0.0},
        {"plus_sign", "+12.5", 5, 12.5},
        {"minus_sign", "-1234567.12345", 14, -1234567.12345},
        {"lone_point", ".", none, 0},
        {"sign_alone", "-", none, 0},
        {"sign_and_point", "-.", none, 0},
        {"two_signs", "+-1", none, 0},
        {"point_first", ".5", 2, 0.5},
        {"point_last", "5.", 2, 5.0},
        {"second_point_ends_it", "1.2.3", 3, 1.2},
        {"exponent", "-0.1029E-03", 11, -0.1029e-3},
        {"exponent_plus", "5.e+3", 5, 5000.0},
        {"exponent_without_digits", "1.5e", 3, 1.5},
        {"exponent_sign_without_digits", "1.5E+", 3, 1.5},
        {"exponent_then_text", "2e-x", 1, 2.0},
        {"exponent_with_leading_zeros", "1e0000000000000000000000003", 27, 1000.0},
        {"exponent_beyond_int", "1e99999999999999999999", 22, HUGE_VAL},
        {"negative_exponent_beyond_int", "1e-99999999999999999999", 23, 0.0},
        {"minus_overflow", "-1e400", 6, -HUGE_VAL},
        {"minus_underflow", "-1e-400", 7, -0.0},
        {"largest", "1.7976931348623157e308", 22, DBL_MAX},
        {"just_beyond_largest", "1.7976931348623159e308", 22, HUGE_VAL},
        {"smallest_subnormal", "4.9e-324", 8, 0x1p-1074},
        {"above_half_the_smallest", "2.4703282292062328e-324", 23, 0x1p-1074},
        {"below_half_the_smallest", "2.4703282292062327e-324", 23, 0.0},
        {"smallest_normal", "2.2250738585072014e-308", 23, DBL_MIN},
        {"fifteen_digits_times_ten_to_22", "123456789012345e22", 18, 1.23456789012345e36},
        {"ten_to_23", "1e23", 4, 1e23},
        {"more_than_fifteen_digits", "0.1234567890123456789", 21, 0.12345678901234568},
        {"two_to_53_plus_one", "9007199254740993", 16, 9007199254740992.0},
        {"twenty_leading_zeros", "00000000000000000001.5", 22, 1.5},
        {"three_hundred_digits", "1" + std::string(300, '0'), 301, 1e300},
        {"below_zero_without_exponent", "0." + std::string(340, '0') + "1", 343, 0.0},
        {"nan", "nan", none, 0},
        {"minus_nan", "-nan", none, 0},
        {"inf", "inf", none, 0},
        {"stars", "*****", none, 0},
        {"hexadecimal", "0x10", 1, 0.0},
        {"fortran_exponent", "1.5D+03", 3, 1.5},
    };
}

class Decimal : public testing::TestWithParam<DecimalCase> {};

TEST_P(Decimal, ReadsItsFixedValue) {
    const DecimalCase& c = GetParam();
    // No case holds 42, so finding it afterwards proves that nothing was written.
    double v = 42;
    EXPECT_EQ(read_decimal(c.text, 0, v), c.end);
    // Nothing is written when no number stands there.
    EXPECT_EQ(bits(v), bits(c.end == none ? 42 : c.value));
    // Past leading blanks and at an offset, the same number.
    const std::string padded = "x   " + c.text;
    double w = 42;
    // The prefix "x   " is four characters long and reading starts at 1, on the first blank. Every
    // end therefore shifts by 4: "+12.5" ends at 5 alone and at 9 here.
    EXPECT_EQ(read_number(padded, 1, w), c.end == none ? none : c.end + 4);
    EXPECT_EQ(bits(w), bits(v));
}

INSTANTIATE_TEST_SUITE_P(Lexer, Decimal, testing::ValuesIn(decimal_cases()),
                         [](const testing::TestParamInfo<DecimalCase>& i) {
                             // GoogleTest builds test names from this, so each case name must be
                             // unique and hold only letters, digits and underscores.
                             return std::string(i.param.name);
                         });

// A decimal starts at its first character; "%lf" skips the blanks before it, and only those.
TEST(Lexer, BlanksBeforeADecimal) {
    double v = 42;
    EXPECT_EQ(read_decimal(" 1", 0, v), none);
    EXPECT_EQ(v, 42);
    // Six different blanks stand before the digit at offset 6, so the end is 7.
    EXPECT_EQ(read_number(" \t\v\f\r\n1", 0, v), 7u);
    EXPECT_EQ(v, 1.0);
    EXPECT_EQ(read_number("   ", 0, v), none);
    EXPECT_EQ(read_number(" x1", 0, v), none);
}

struct ColumnCase {
    const char* name;
    std::string text;
    // The number wanted is the one covering `col`, or the next one if `col` is on a blank. Its
    // start may lie left of `col`, but not left of `floor`. In "11712.5" with column 4, floor 3
    // gives 12.5, while floor 0 gives 11712.5.
    std::size_t col, floor;
    std::size_t end;
    double value;
};

std::vector<ColumnCase> column_cases() {
    return {
        {"blanks_before_it", "      12.5  7", 2, 0, 10, 12.5},
        {"field_wider_than_its_column", "  123456789.12345  0.05", 5, 0, 17, 123456789.12345},
        {"fields_touching", "5-1234567.12345", 3, 0, 15, -1234567.12345},
        {"text_before_it", " ERROR=12345678.25", 9, 0, 18, 12345678.25},
        {"quantum_number_touching_the_value", "11712.5", 4, 3, 7, 12.5},
        {"no_floor", "11712.5", 4, 0, 7, 11712.5},
        {"lone_point", "  .  7", 2, 0, none, 0},
        {"past_the_end", "  1.5", 5, 0, none, 0},
        {"minus_zero", "   -0.0000", 5, 0, 10, -0.0},
    };
}

class Column : public testing::TestWithParam<ColumnCase> {};

TEST_P(Column, ReadsTheNumberThatCoversIt) {
    const ColumnCase& c = GetParam();
    double v = 42;
    EXPECT_EQ(read_at_column(c.text, c.col, v, c.floor), c.end);
    EXPECT_EQ(bits(v), bits(c.end == none ? 42 : c.value));
}

INSTANTIATE_TEST_SUITE_P(Lexer, Column, testing::ValuesIn(column_cases()),
                         [](const testing::TestParamInfo<ColumnCase>& i) {
                             return std::string(i.param.name);
                         });

// Digits past the limit are still consumed, so the end offset covers the whole run even when the
// value is held at INT_MAX. 2147483640 and 2147483646 check that clamping doesn't start too early.
// A count takes no sign, so "-5" is no count.
TEST(LexerCounts, ExactUpToTheLargestValueThenHeldThere) {
    const struct {
        const char* text;
        std::size_t end;
        int value;
    } ints[] = {
        {"0", 1, 0},
        {"2147483640", 10, 2147483640},
        {"2147483646", 10, 2147483646},
        {"2147483647", 10, INT_MAX},
        {"2147483648", 10, INT_MAX},
        {"99999999999999999999", 20, INT_MAX},
        {"12ab", 2, 12},
        {"-5", none, -1},
        {"", none, -1},
    };
    for (const auto& c : ints) {
        int v = -1;
        EXPECT_EQ(read_count(c.text, 0, v), c.end) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    long long big = 0;
    EXPECT_EQ(read_count("9223372036854775800", 0, big), 19u);
    EXPECT_EQ(big, 9223372036854775800LL);
    // One more than LLONG_MAX, so the value is held there.
    EXPECT_EQ(read_count("9223372036854775808", 0, big), 19u);
    EXPECT_EQ(big, LLONG_MAX);
}

// INT_MIN has no positive counterpart in int, so "-2147483648" must be read exactly and not
// through a negated int.
TEST(LexerCounts, SignedIntegersClampToTheirRange) {
    const struct {
        const char* text;
        std::size_t end;
        int value;
    } ints[] = {
        {"+7", 2, 7},
        {"-0", 2, 0},
        {"-2147483648", 11, INT_MIN},
        {"-2147483649", 11, INT_MIN},
        {"-99999999999999999999999", 24, INT_MIN},
        {"2147483648", 10, INT_MAX},
        {"-", none, -1},
        {"+-1", none, -1},
    };
    for (const auto& c : ints) {
        int v = -1;
        EXPECT_EQ(read_integer(c.text, 0, v), c.end) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(LexerCounts, ExponentsAreHeldToTheirBound) {
    const struct {
        const char* text;
        std::size_t end;
        int value;
    } exps[] = {
        {"E-03", 4, -3},
        {"e+2", 3, 2},
        {"e2147483648", 11, exponent_bound},
        {"E-99999999999", 13, -exponent_bound},
        {"E", none, 7},
        {"E-", none, 7},
        {"x3", none, 7},
    };
    for (const auto& c : exps) {
        // No case reads a 7, so it marks an exponent that was not found. The offset passed is that
        // of the letter E itself.
        int v = 7;
        EXPECT_EQ(read_exponent(c.text, 0, v), c.end) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

// The readers disagreed on counts near the largest int: the fit's figures took 2147483640 for 2147483647.
TEST(LexerReaders, ParameterIndexAndCodeNearTheLargestValues) {
    FitParam p;
    ASSERT_TRUE(parse_param_row("2147483640  9223372036854775800      A       1.5( 3)      0.1", p));
    EXPECT_EQ(p.index, 2147483640);
    EXPECT_EQ(p.code, 9223372036854775800LL);
    EXPECT_EQ(p.value, 1.5);
    // The figure in parentheses counts units of the value's last decimal: 3 against 1.5 is 0.3.
    EXPECT_EQ(p.error, 0.3);
}

TEST(LexerReaders, RejectedCountAndCorrelationIndexNearTheLargestInt) {
    const std::string text =
        "Made-up molecule                                        Thu Jan  1 00:00:00 2026\n"
        "  LINES REQUESTED=     1 NUMBER OF PARAMETERS=  2 NUMBER OF ITERATIONS=  1\n"
        "2147483646 Lines rejected from fit\n"
        " MICROWAVE RMS =        0.250000 MHz, IR RMS =        0.00000\n"
        " END OF ITERATION  1 OLD, NEW RMS ERROR=        0.50000         0.25000\n"
        "2147483645 2147483644   0.5\n";
    FitStore st;
    ASSERT_TRUE(scan_text(text, 3, st).ok);
    ASSERT_EQ(st.nblocks, 1);
    EXPECT_EQ(st.iterations.at(0).rejected, 2147483646);
    // Stops the test here if the row is missing, since the next lines index element 0.
    ASSERT_EQ(st.correlations.size(), 1u);
    EXPECT_EQ(st.correlations[0].i, 2147483645);
    EXPECT_EQ(st.correlations[0].j, 2147483644);
    // The header's counts, read by the scan, clamp the same way.
    EXPECT_EQ(st.nparams, 2);
}

// Both readers read the RMS pair's numbers: the scan at its columns, the fit's figures after "=".
TEST(LexerReaders, TheRmsPairReadsTheSameByBoth) {
    const std::string text =
        "Made-up molecule                                        Thu Jan  1 00:00:00 2026\n"
        "  LINES REQUESTED=     1 NUMBER OF PARAMETERS=  2 NUMBER OF ITERATIONS=  1\n"
        " MICROWAVE RMS =  1.7976931348623159e308 MHz, IR RMS =        0.00000\n"
        " END OF ITERATION  1 OLD, NEW RMS ERROR=   -0.0000e-400         0.25000\n";
    FitStore st;
    ASSERT_TRUE(scan_text(text, 3, st).ok);
    ASSERT_EQ(st.nblocks, 1);
    // Both figures are dereferenced below, so they must be present first.
    ASSERT_TRUE(st.iterations.at(0).mw_rms && st.iterations[0].old_rms_error);
    EXPECT_EQ(st.rms.at(0), HUGE_VAL);
    EXPECT_EQ(*st.iterations[0].mw_rms, HUGE_VAL);
    // == would accept 0.0 here; only the bit comparison shows that the sign survived the
    // underflow.
    EXPECT_EQ(bits(st.sigma.at(0)), bits(-0.0));
    EXPECT_EQ(bits(*st.iterations[0].old_rms_error), bits(-0.0));
}

TEST(StoreRows, QuantumNumberCountAndPerRowFigures) {
    FitTable t;
    // An empty table gives 0, with no division by its zero rows.
    EXPECT_EQ(table_dqn(t), 0);
    t.rows = 2;
    // Twelve numbers over two rows make six per row, three for each of the two states.
    t.QN = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}; // three per state
    t.res = {0.5, -0.25};
    t.unc = {-0.25, 0.0}; // an infrared line's uncertainty is negative
    EXPECT_EQ(table_dqn(t), 3);
    // The residual is divided by the uncertainty's magnitude: 0.5 / 0.25 is 2, not -2.
    EXPECT_EQ(row_ratio(t, 0), 2.0);
    // A zero uncertainty gives NaN, where plain division would give an infinity.
    EXPECT_TRUE(std::isnan(row_ratio(t, 1)));
    // A reader that left the flags empty: used, no estimated error.
    EXPECT_FALSE(row_excluded(t, 1));
    EXPECT_EQ(row_est_err(t, 1), 0.0);
    t.excluded = {0, 1};
    t.est_err = {0.125, 0.0625};
    EXPECT_FALSE(row_excluded(t, 0));
    EXPECT_TRUE(row_excluded(t, 1));
    EXPECT_EQ(row_est_err(t, 1), 0.0625);
    // Row 2 lies past the end of both vectors and gets the same defaults as when they were empty.
    EXPECT_FALSE(row_excluded(t, 2));
    EXPECT_EQ(row_est_err(t, 2), 0.0);
}

} // namespace
