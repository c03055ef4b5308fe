// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers of every shape the fitting program prints, in any order of rows: each value the scan stores
// is the one the general reading gives at its place, to the bit, however the rows before it were read.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corpus.h"
#include "listing.h"
#include "number_lex.h"
#include "scan.h"
#include "store.h"

using namespace listing;

namespace {

namespace fs = std::filesystem;

const fs::path fixtures = FITDATA_FIXTURES;

// One row's figures read the general way at the places the scan reads them, for rows with a five-place
// line number and at most six quantum numbers per state.
struct Figures {
    double mfs = 0, cfs = 0, res = 0, unc = 0, est = 0, own_calc = 0, own_diff = 0, wt = 1;
    bool is_long = false;
};

Figures reference(const std::string& s) {
    constexpr std::size_t floor = 43, npos = std::string_view::npos;
    Figures f;
    auto next = [&s](std::size_t after, double& v) {
        return after == npos ? npos : read_number(s, after, v);
    };
    read_at_column(s, 45, f.mfs, floor);
    f.is_long = s.size() + 1 >= 105;
    const std::size_t cfs_end = next(read_at_column(s, f.is_long ? 105 : 59, f.cfs, floor), f.res);
    next(read_at_column(s, 83, f.unc, floor), f.est);
    if (f.is_long) {
        next(read_at_column(s, 59, f.own_calc, floor), f.own_diff);
        next(cfs_end, f.wt);
    } else {
        // A single line's own figures are its only ones.
        f.own_calc = f.cfs;
        f.own_diff = f.res;
    }
    return f;
}

std::uint64_t bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

// The table's rows against the general reading of each row's text.
void expect_as_read(const FitTable& t, const std::vector<std::string>& rows) {
    ASSERT_EQ(static_cast<std::size_t>(t.rows), rows.size());
    for (int i = 0; i < t.rows; ++i) {
        const std::string& s = rows[static_cast<std::size_t>(i)];
        SCOPED_TRACE(s);
        const Figures f = reference(s);
        const std::size_t r = static_cast<std::size_t>(i);
        EXPECT_EQ(t.longrow[r], f.is_long ? 1 : 0);
        EXPECT_EQ(bits(t.mfs[r]), bits(f.mfs)) << t.mfs[r] << " " << f.mfs;
        EXPECT_EQ(bits(t.cfs[r]), bits(f.cfs)) << t.cfs[r] << " " << f.cfs;
        EXPECT_EQ(bits(t.res[r]), bits(f.res)) << t.res[r] << " " << f.res;
        EXPECT_EQ(bits(t.unc[r]), bits(f.unc)) << t.unc[r] << " " << f.unc;
        EXPECT_EQ(bits(t.est_err[r]), bits(f.est)) << t.est_err[r] << " " << f.est;
        EXPECT_EQ(bits(t.own_calc(i)), bits(f.own_calc)) << t.own_calc(i) << " " << f.own_calc;
        EXPECT_EQ(bits(t.own_diff(i)), bits(f.own_diff)) << t.own_diff(i) << " " << f.own_diff;
        EXPECT_EQ(bits(t.weight(i)), bits(f.wt)) << t.weight(i) << " " << f.wt;
    }
}

// The fitting program's row formats: microwave lines in MHz, infrared ones (negative uncertainties) in
// cm-1, and a blend's averaged figures after its row. It holds the calculated frequency and the residual
// to what their fields take; the measured frequency is printed as it is.
std::string printed(int n, bool ir, double mfs, double diff, double err, bool blend = false, int nqn = 4) {
    char b[300];
    std::string q;
    for (int k = 0; k < 12; ++k) {
        char f[8];
        std::snprintf(f, sizeof f, "%3d", (n * 7 + k) % 60);
        q += k < nqn ? f : "   ";
    }
    const double big_frequency = ir ? 99999.9999999 : 9999999.99999,
                 big_difference = ir ? 9.9999999 : 999.99999;
    const double cfs = std::clamp(mfs - diff, -big_frequency, big_frequency);
    diff = std::clamp(diff, -big_difference, big_difference);
    std::snprintf(b, sizeof b,
                  ir ? "%5d: %s%14.7f%14.7f %10.7f %10.7f %9.7f" : "%5d: %s%14.5f%14.5f %10.5f %10.5f %9.5f",
                  n, q.c_str(), mfs, cfs, diff, ir ? -err : err, 0.01234);
    std::string s = b;
    if (blend) {
        std::snprintf(b, sizeof b, ir ? "%14.7f %10.7f %6.4f" : "%14.5f %10.5f %6.4f",
                      std::clamp(mfs - diff / 2, -big_frequency, big_frequency), diff / 2, 0.5);
        s += b;
    }
    return s;
}

// A table of rows in a chosen order.
struct Order {
    const char* name;
    std::vector<std::string> rows;
};

// Rows cycled through `kinds` one after the other, n of them.
std::vector<std::string> cycled(int n, const std::vector<std::vector<double>>& kinds) {
    std::vector<std::string> rows;
    for (int i = 0; i < n; ++i) {
        const std::vector<double>& k = kinds[static_cast<std::size_t>(i) % kinds.size()];
        const bool sign = (i / static_cast<int>(kinds.size())) % 2;
        rows.push_back(
            printed(i + 1, k[0] != 0, k[1], sign ? -k[2] : k[2], k[3], i % 5 == 4, 4 + 2 * (i % 2)));
    }
    return rows;
}

std::vector<Order> orders() {
    std::vector<Order> o;
    // {infrared, frequency, residual, uncertainty}
    const std::vector<double> mw5{0, 23456.789, 0.00018, 0.05}, mw6{0, 187654.3211, 0.0512, 0.1},
        mw7{0, 1118807.399, 1.23456, 0.005}, mw8{0, 12345678.12345, 12.5, 2.5},
        mw9{0, 123456789.5, 345.6789, 0.05}, mw10{0, 1234567890.25, 0.5, 0.05},
        ir5{1, 3335.640952, 0.000125, 0.0005}, ir6{1, 98765.4321, 0.25, 0.0001},
        ir9{1, 123456789.1234567, 0.5, 0.001}, tiny{0, 0.0, 0.0, 0.05}, neg{0, -0.5, 0.00018, 0.05};
    o.push_back({"eight_integer_digits", cycled(60, {mw8})});
    o.push_back({"seven_then_eight_digits", cycled(40, {mw7})});
    for (const std::string& r : cycled(40, {mw8})) o.back().rows.push_back(r);
    o.push_back({"nine_and_ten_digits", cycled(60, {mw9, mw10})});
    o.push_back({"shapes_changing_row_by_row", cycled(120, {mw5, mw6, mw7, mw8, ir5, ir6})});
    o.push_back({"mixed_then_one_shape", cycled(60, {mw5, mw6, ir5})});
    for (const std::string& r : cycled(60, {mw6})) o.back().rows.push_back(r);
    o.push_back({"one_shape_then_mixed", cycled(60, {mw5})});
    for (const std::string& r : cycled(60, {mw5, mw8, ir6, mw7})) o.back().rows.push_back(r);
    // Sixteen significant digits: beyond what a shape holds.
    o.push_back({"infrared_sixteen_digits", cycled(40, {ir9, ir5})});
    o.push_back({"zeros_and_negative_frequencies", cycled(40, {tiny, neg, mw5})});
    return o;
}

class Shapes : public testing::TestWithParam<Order> {};

TEST_P(Shapes, EveryValueIsTheGeneralReading) {
    const Order& c = GetParam();
    std::string text = header(static_cast<int>(c.rows.size()), 3, 1) + "\n" + marker() + "\n";
    for (const std::string& r : c.rows) text += r + "\n";
    text += rms_line(0.1) + "\n";
    FitStore st;
    ASSERT_TRUE(scan_text(text, 3, st).ok);
    ASSERT_FALSE(st.tables.empty());
    expect_as_read(st.tables[0], c.rows);
}

INSTANTIATE_TEST_SUITE_P(Orders, Shapes, testing::ValuesIn(orders()),
                         [](const testing::TestParamInfo<Order>& i) { return std::string(i.param.name); });

// Merged data sets as the fitting program prints them, from 4 to 10 integer digits, infrared lines and
// blends among them, some numbers touching the field before.
TEST(Shapes, MergedListingReadsAsTheGeneralReading) {
    const fs::path p = fixtures / "shapes.fit";
    FitStore st;
    ASSERT_TRUE(corpus::scan_file(p, 3, st).ok);
    std::ifstream in(p);
    std::vector<std::string> rows;
    bool table = false;
    for (std::string l; std::getline(in, l);) {
        if (l.find("EXP.FREQ.") != l.npos)
            table = true;
        else if (table && l.find(':') != l.npos && l.find('=') == l.npos)
            rows.push_back(l);
        else
            table = false;
    }
    ASSERT_EQ(rows.size(), 40u);
    ASSERT_EQ(st.tables.size(), 1u);
    expect_as_read(st.tables[0], rows);
}

} // namespace
