// SPDX-License-Identifier: GPL-3.0-or-later
// What the scan keeps of each row beyond the old columns: exclusion, estimated error, blend figures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "listing.h"
#include "scan.h"
#include "store.h"

using namespace listing;

namespace {

// The fitting program's columns: EXP.FREQ., CALC.FREQ., DIFF., EXP.ERR., then EST.ERR. when given, then
// AVG. CALC.FREQ., DIFF. and WT. for a blend.
struct Blend {
    double avg, avgdiff, wt;
};

std::string fit_row(int n, std::vector<int> qn, double mfs, double cfs, double diff, double unc,
                    std::optional<double> est, std::optional<Blend> blend = {}) {
    char b[256];
    std::snprintf(b, sizeof b, "%5d: ", n);
    std::string s = b;
    for (std::size_t k = 0; k < std::max<std::size_t>(12, qn.size()); ++k) {
        std::snprintf(b, sizeof b, "%3d", k < qn.size() ? qn[k] : 0);
        s += k < qn.size() ? std::string(b) : std::string("   ");
    }
    std::snprintf(b, sizeof b, "%14.5f%14.5f%11.5f%11.5f", mfs, cfs, diff, unc);
    s += b;
    if (est) s += fmt("%10.5f", *est);
    if (blend) {
        std::snprintf(b, sizeof b, "%14.5f%11.5f%7.4f", blend->avg, blend->avgdiff, blend->wt);
        s += b;
    }
    return s;
}

// What one row should hold; the figures as the listing writes them, read back with strtod.
struct Want {
    bool excluded;
    const char* est;
    bool blend;
    const char* own_calc; // for a short row, calc_freq
    const char* own_diff;
    const char* wt;
};

struct Case {
    const char* name;
    std::vector<std::string> table; // the lines between the table marker and the RMS pair
    int dqn;
    std::vector<Want> rows;
};

double num(const char* s) {
    return std::strtod(s, nullptr);
}

std::string listing_of(const Case& c, const char* eol) {
    std::string s = header(static_cast<int>(c.rows.size()), 3, 1) + eol + marker() + eol;
    for (const std::string& l : c.table) s += l + eol;
    return s + rms_line(0.25) + eol + sigma_line(1, 2.0, 1.0) + eol;
}

std::vector<Case> cases() {
    std::vector<Case> c;
    // One blend of four lines: three share their own figures, the fourth is another transition under the
    // same measured line, with its own calculated frequency and a lower weight.
    c.push_back({"blend_of_four_with_weights",
                 {fit_row(72, {27, 4, 24, 27, 3, 25}, 60160.0915, 60160.07285, 0.01865, 0.05, 0.0156),
                  fit_row(73, {12, 9, 3, 11, 8, 4}, 165916.5612, 165916.51534, 0.04586, 0.05, 0.01251,
                          Blend{165916.76084, -0.19964, 0.2222}),
                  fit_row(74, {12, 9, 4, 11, 8, 3}, 165916.5612, 165916.51534, 0.04586, 0.05, 0.01251,
                          Blend{165916.76084, -0.19964, 0.2222}),
                  fit_row(75, {12, 9, 4, 11, 8, 4}, 165916.5612, 165916.51534, 0.04586, 0.05, 0.01251,
                          Blend{165916.76084, -0.19964, 0.2222}),
                  fit_row(76, {37, 22, 15, 38, 21, 18}, 165916.5612, 165918.72488, -2.16368, 0.05, 0.01251,
                          Blend{165916.76084, -0.19964, 0.1111})},
                 3,
                 {{false, "0.01560", false, "60160.07285", "0.01865", "1"},
                  {false, "0.01251", true, "165916.51534", "0.04586", "0.2222"},
                  {false, "0.01251", true, "165916.51534", "0.04586", "0.2222"},
                  {false, "0.01251", true, "165916.51534", "0.04586", "0.2222"},
                  {false, "0.01251", true, "165918.72488", "-2.16368", "0.1111"}}});
    c.push_back(
        {"excluded_short_row_and_excluded_blend_row",
         {fit_row(41, {33, 26, 8, 32, 26, 7}, 121953.726, 121953.63799, 0.08801, 0.05, 0.01736,
                  Blend{121953.63799, 0.08801, 0.5}),
          excluded(), fit_row(42, {26, 4, 23, 25, 3, 22}, 124271.7025, 124268.59611, 3.10639, 0.05, 0.02869),
          fit_row(153, {17, 15, 3, 16, 14, 3}, 270050.1214, 270050.13515, -0.01375, 0.05, 0.01382,
                  Blend{270050.13515, -0.01375, 0.25}),
          excluded(),
          fit_row(154, {30, 12, 18, 29, 11, 18}, 275111.7193, 275114.24334, -2.52404, 0.05, 0.01258,
                  Blend{275114.24335, -2.52405, 0.25}),
          fit_row(155, {5, 1, 4, 4, 1, 3}, 30000.5, 30000.25, 0.25, 0.05, 0.0)},
         3,
         {{false, "0.01736", true, "121953.63799", "0.08801", "0.5000"},
          {true, "0.02869", false, "124268.59611", "3.10639", "1"},
          {false, "0.01382", true, "270050.13515", "-0.01375", "0.2500"},
          {true, "0.01258", true, "275114.24334", "-2.52404", "0.2500"},
          {false, "0", false, "30000.25", "0.25", "1"}}});
    // A row that ends after its uncertainty has no estimated error; the blend-width row has blank quantum
    // numbers and an estimated error of 0.
    c.push_back(
        {"est_err_present_and_absent",
         {fit_row(5, {25, 2, 24, 25, 1, 25}, 67154.6578, 67154.7989, -0.1411, 0.05, std::nullopt),
          "   19:                                            0.00000       0.00000    0.00000    0.20000 "
          "  0.00000",
          fit_row(20, {4, 0, 4, 3, 0, 3}, 50000.125, 50000.0, 0.125, -0.0005, 0.00042)},
         3,
         {{false, "0", false, "67154.7989", "-0.1411", "1"},
          {false, "0", false, "0", "0", "1"},
          {false, "0.00042", false, "50000.0", "0.125", "1"}}});
    // Above 1 THz a wide negative residual touches the calculated frequency before it, in the row's own
    // columns and in the averaged ones.
    c.push_back(
        {"terahertz_rows_with_touching_fields",
         {fit_row(184, {61, 0, 0, 61, 60, 0, 0, 60}, 1118807.399, 1119999.40553, -1192.00653, 0.01, 0.0),
          fit_row(185, {7, 2, 6, 6, 6, 2, 5, 6}, 1012345.678, 1013580.24589, -1234.56789, 0.1, 0.002,
                  Blend{1013580.34589, -1234.66789, 0.415}),
          fit_row(186, {7, 2, 6, 6, 6, 2, 5, 6}, 1012345.678, 1013580.24589, -1234.56789, 0.1, 0.002,
                  Blend{1013580.34589, -1234.66789, 0.585})},
         4,
         {{false, "0", false, "1119999.40553", "-1192.00653", "1"},
          {false, "0.002", true, "1013580.24589", "-1234.56789", "0.4150"},
          {false, "0.002", true, "1013580.24589", "-1234.56789", "0.5850"}}});
    // Eight quantum numbers per state move every column by twelve, a six-digit line number by one more.
    c.push_back({"wide_quantum_number_area_and_line_number_move_the_extra_columns",
                 {fit_row(2, {5, 1, 4, 0, 6, 5, 0, 5, 5, 0, 5, 1, 6, 5, 0, 5}, 197464.267, 197464.30703,
                          -0.04003, 0.07, 0.0125, Blend{197464.30801, -0.04101, 0.5}),
                  fit_row(100000, {5, 1, 4, 0, 6, 6, 0, 6, 5, 0, 5, 1, 6, 6, 0, 6}, 197466.208, 197466.30161,
                          -0.09361, 0.1, 0.0031)},
                 8,
                 {{false, "0.0125", true, "197464.30703", "-0.04003", "0.5"},
                  {false, "0.0031", false, "197466.30161", "-0.09361", "1"}}});
    // Infrared lines written with seven decimals, fields one blank apart.
    c.push_back(
        {"infrared_blend_with_seven_decimals",
         {"  153:   7  6  1  1  7  6  2  0              1047.7736990  1047.7901257 -0.0164267 -0.0005000 "
          "0.0000123  1047.7901257 -0.0164267 0.5000"},
         4,
         {{false, "0.0000123", true, "1047.7901257", "-0.0164267", "0.5000"}}});
    // A long row that stops before the averaged columns: its own figures, and weight 1 for want of one.
    c.push_back(
        {"long_row_without_averaged_columns",
         {fit_row(1, {1, 0, 1, 0, 0, 0}, 12000.5, 12000.25, 0.25, 0.05, 0.001) + std::string(8, ' '),
          fit_row(2, {2, 1, 2, 1, 1, 1}, 24000.5, 24000.25, 0.25, 0.05, 0.001) + "  24000.375"},
         3,
         {{false, "0.001", true, "12000.25", "0.25", "1"}, {false, "0.001", true, "24000.25", "0.25", "1"}}});
    return c;
}

class RowExtra : public testing::TestWithParam<Case> {};

TEST_P(RowExtra, EveryRowKeepsItsFlagsAndFigures) {
    const Case& c = GetParam();
    for (const char* eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol[0] == '\r' ? "CRLF" : "LF");
        FitStore st;
        ScanResult r = scan_text(listing_of(c, eol), c.dqn, st);
        ASSERT_TRUE(r.ok) << r.reason;
        ASSERT_EQ(st.tables.size(), 1u);
        const FitTable& t = st.tables[0];
        ASSERT_EQ(t.rows, static_cast<int>(c.rows.size()));
        ASSERT_EQ(t.excluded.size(), c.rows.size());
        ASSERT_EQ(t.est_err.size(), c.rows.size());
        std::size_t blends = 0;
        for (int i = 0; i < t.rows; ++i) {
            SCOPED_TRACE("row " + std::to_string(i));
            const Want& w = c.rows[static_cast<std::size_t>(i)];
            const std::size_t ri = static_cast<std::size_t>(i);
            EXPECT_EQ(t.excluded[ri], w.excluded ? 1 : 0);
            EXPECT_EQ(t.est_err[ri], num(w.est));
            EXPECT_EQ(t.longrow[ri], w.blend ? 1 : 0);
            EXPECT_EQ(t.blend_of(i) != nullptr, w.blend);
            EXPECT_EQ(t.own_calc(i), num(w.own_calc));
            EXPECT_EQ(t.own_diff(i), num(w.own_diff));
            EXPECT_EQ(t.weight(i), num(w.wt));
            if (w.blend) {
                ASSERT_LT(blends, t.blends.size());
                EXPECT_EQ(t.blends[blends++].row, i);
            } else {
                // A short row's own figures are the ones the store always had.
                EXPECT_EQ(t.own_calc(i), t.cfs[ri]);
                EXPECT_EQ(t.own_diff(i), t.res[ri]);
            }
        }
        EXPECT_EQ(blends, t.blends.size());
        EXPECT_EQ(static_cast<int>(t.blends.size()), t.nlong);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RowExtra, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(RowExtraStore, AveragedFiguresOfABlendStayInCfsAndRes) {
    const Case c = cases()[3]; // terahertz rows
    FitStore st;
    ASSERT_TRUE(scan_text(listing_of(c, "\n"), c.dqn, st).ok);
    const FitTable& t = st.tables.at(0);
    EXPECT_EQ(t.cfs.at(1), 1013580.34589);
    EXPECT_EQ(t.res.at(1), -1234.66789);
    EXPECT_EQ(t.mfs.at(1), 1012345.678);
    EXPECT_EQ(t.unc.at(1), 0.1);
    EXPECT_EQ(t.cfs.at(0), 1119999.40553);
}

TEST(RowExtraStore, ExtraFiguresFollowTheRowsOfEveryTable) {
    // A first table with two blends, a second with one: each keeps its own, with no room to spare.
    const std::string b =
        fit_row(1, {1, 0, 1, 0, 0, 0}, 500.5, 500.25, 0.25, 0.05, 0.002, Blend{500.375, 0.125, 0.5});
    const std::string s = fit_row(2, {2, 1, 2, 1, 1, 1}, 600.5, 600.25, 0.25, 0.05, 0.003);
    std::string text = join({header(3, 8, 10), marker(), b, b, s, rms_line(0.25), sigma_line(1, 2, 1),
                             marker(), s, excluded(), b, rms_line(0.125), sigma_line(2, 1, 0.5)});
    FitStore st;
    ASSERT_TRUE(scan_text(text, 3, st).ok);
    ASSERT_EQ(st.tables.size(), 2u);
    const FitTable& t0 = st.tables[0];
    const FitTable& t1 = st.tables[1];
    EXPECT_EQ(t0.blends.size(), 2u);
    EXPECT_EQ(t0.blends.capacity(), 2u);
    EXPECT_EQ(t0.excluded, (std::vector<unsigned char>{0, 0, 0}));
    ASSERT_EQ(t1.blends.size(), 1u);
    EXPECT_EQ(t1.blends.capacity(), 1u);
    EXPECT_EQ(t1.blends[0].row, 1);
    EXPECT_EQ(t1.excluded, (std::vector<unsigned char>{0, 1}));
    EXPECT_EQ(t1.est_err, (std::vector<double>{0.003, 0.002}));
    EXPECT_EQ(t1.est_err.capacity(), 2u);
    EXPECT_EQ(t1.excluded.capacity(), 2u);
}

} // namespace
