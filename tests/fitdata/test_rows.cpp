// SPDX-License-Identifier: GPL-3.0-or-later
// The scan names each row by its own line number, keeps the records the fit skipped, and flags every
// row of a rejected observation.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "corpus.h"
#include "listing.h"
#include "scan.h"
#include "store.h"

using namespace listing;
using corpus::corpus_dir;
using corpus::scan_file;

namespace {

namespace fs = std::filesystem;

const fs::path fixtures = FITDATA_FIXTURES;

std::vector<int> excluded_of(const FitTable& t) {
    return std::vector<int>(t.excluded.begin(), t.excluded.end());
}

TEST(Rows, EachRowKeepsItsOwnNumberPastASkippedRecord) {
    FitStore st;
    ASSERT_TRUE(scan_file(fixtures / "skipped_blend.fit", 3, st).ok);
    ASSERT_EQ(st.nblocks, 2);
    const std::vector<int> numbers{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    for (const FitTable& t : st.tables) {
        ASSERT_EQ(t.rows, 12);
        EXPECT_EQ(t.line, numbers);
        EXPECT_EQ(t.line_number(2), 4);
        EXPECT_EQ(t.row_of_line(4), 2);
        EXPECT_EQ(t.row_of_line(13), 11);
        EXPECT_EQ(t.row_of_line(3), -1);
        EXPECT_EQ(t.row_of_line(14), -1);
    }
    ASSERT_EQ(st.skipped.size(), 1u);
    EXPECT_EQ(st.skipped[0].line, 3);
    EXPECT_EQ(st.skipped[0].text, "  5  7  0  4  6  0                     123456.78900  0.05000");

    // The same fit with the record read: numbers and positions agree again, and nothing is skipped.
    FitStore all;
    ASSERT_TRUE(scan_file(fixtures / "unskipped.fit", 3, all).ok);
    ASSERT_EQ(all.tables.at(0).rows, 13);
    EXPECT_EQ(all.tables[0].row_of_line(4), 3);
    EXPECT_TRUE(all.skipped.empty());
}

TEST(Rows, EveryRowOfTheRejectedBlendIsLeftOut) {
    FitStore st;
    ASSERT_TRUE(scan_file(fixtures / "skipped_blend.fit", 3, st).ok);
    // Lines 7 and 8 and the blend's width row 9; the blend after it and the one with a width row before
    // it were used; line 12 is a rejected single line.
    const std::vector<int> want{0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 0};
    for (const FitTable& t : st.tables) EXPECT_EQ(excluded_of(t), want);
}

// A table of rows after "NEXT LINE NOT USED IN FIT" and which of them the fit left out.
struct BlendCase {
    const char* name;
    std::vector<std::string> lines; // table rows and markers, in order
    std::vector<int> excluded;
};

std::string width_row(int n) {
    return row(Row{n, {}, 0, 0, 0, 0.2});
}

const Row first{
    1, {30, 12, 18, 29, 11, 18}, 275111.7193, 275114.27467, -2.55537, 0.05, true, 275114.27468, -2.55538};
const Row second{
    2, {30, 12, 19, 29, 11, 18}, 275111.7193, 275114.27469, -2.55539, 0.05, true, 275114.27468, -2.55538};
// Another blend at the same frequency, fitted to another average: another observation.
const Row other{3,    {26, 20, 6, 26, 19, 7}, 275111.7193, 275111.70001, 0.01929, 0.05,
                true, 275111.70001,           0.01929};
const Row single{3, {7, 6, 1, 7, 5, 2}, 78603.4179, 78603.44652, -0.02862};

class RejectedBlend : public testing::TestWithParam<BlendCase> {};

TEST_P(RejectedBlend, FlagsExactlyItsRows) {
    const BlendCase& c = GetParam();
    std::string text = header(static_cast<int>(c.lines.size()), 3, 1) + "\n" + marker() + "\n";
    for (const std::string& l : c.lines) text += l + "\n";
    text += rms_line(0.1);
    FitStore st;
    ASSERT_TRUE(scan_text(text, 3, st).ok);
    ASSERT_FALSE(st.tables.empty());
    EXPECT_EQ(excluded_of(st.tables[0]), c.excluded) << text;
}

Row numbered(Row r, int n) {
    r.n = n;
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedBlend,
    testing::Values(
        BlendCase{"blend_and_its_width_row",
                  {excluded(), row(first), row(second), width_row(3), row(single)},
                  {1, 1, 1, 0}},
        BlendCase{"blend_then_another_blend", {excluded(), row(first), row(second), row(other)}, {1, 1, 0}},
        BlendCase{"blend_then_a_short_row", {excluded(), row(first), row(second), row(single)}, {1, 1, 0}},
        BlendCase{"short_row_then_a_blend",
                  {excluded(), row(single), row(numbered(first, 4)), row(numbered(second, 5))},
                  {1, 0, 0}},
        BlendCase{"width_row_of_a_used_blend", {row(first), row(second), width_row(3)}, {0, 0, 0}},
        BlendCase{"width_row_ends_the_blend",
                  {excluded(), row(first), row(second), width_row(3), row(numbered(second, 4))},
                  {1, 1, 1, 0}},
        BlendCase{"two_rejected_blends_in_a_row",
                  {excluded(), row(first), row(second), excluded(), row(other), row(numbered(other, 4))},
                  {1, 1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Rows, NumbersOfEveryWidth) {
    // The program prints "%5d: " and "Bad Line(%3d): ": wider numbers widen the field.
    std::string text = header(3, 3, 1) + "\n" +
                       "Bad Line(1234):   5  7  0  4  6  0                     123456.78900  0.05000\n" +
                       "Bad Line(  7):   1  0  1  0  0  0                       1234.50000 -0.00100\n" +
                       marker() + "\n" + row(Row{1233, {1, 0, 1, 0, 0, 0}, 11000.5, 11000.4, 0.1}) + "\n" +
                       row(Row{123456, {2, 0, 2, 1, 0, 1}, 22000.5, 22000.4, 0.1}) + "\n" + rms_line(0.1);
    FitStore st;
    ASSERT_TRUE(scan_text(text, 3, st).ok);
    ASSERT_EQ(st.tables.at(0).rows, 2);
    EXPECT_EQ(st.tables[0].line, (std::vector<int>{1233, 123456}));
    ASSERT_EQ(st.skipped.size(), 2u);
    EXPECT_EQ(st.skipped[0].line, 1234);
    EXPECT_EQ(st.skipped[1].line, 7);
    EXPECT_EQ(st.skipped[1].text, "  1  0  1  0  0  0                       1234.50000 -0.00100");
}

TEST(Rows, InstallKeepsTheSkippedRecordsAndReleaseFreesThem) {
    FitStore st;
    ASSERT_TRUE(scan_file(fixtures / "skipped_blend.fit", 3, st).ok);
    store_install(std::move(st));
    ASSERT_EQ(skipped_lines.size(), 1u);
    EXPECT_EQ(skipped_lines[0].line, 3);
    store_release();
    EXPECT_TRUE(skipped_lines.empty());
}

// The generated listing that skips record 11 and rejects the blend of lines 154-157.
TEST(Rows, SharedBlendListing) {
    const fs::path p = corpus_dir() / "generated/blend.fit";
    if (!fs::exists(p)) GTEST_SKIP() << "no " << p;
    FitStore st;
    ASSERT_TRUE(scan_file(p, 3, st).ok);
    ASSERT_EQ(st.skipped.size(), 1u);
    EXPECT_EQ(st.skipped[0].line, 11);
    for (const FitTable& t : st.tables) {
        ASSERT_GT(t.rows, 160);
        EXPECT_EQ(t.line_number(9), 10);
        EXPECT_EQ(t.line_number(10), 12);
        EXPECT_EQ(t.row_of_line(42), 40);
        for (int n = 150; n <= 160; ++n) {
            const int i = t.row_of_line(n);
            ASSERT_GE(i, 0) << n;
            EXPECT_EQ(t.excluded[static_cast<std::size_t>(i)], n >= 154 && n <= 157 ? 1 : 0) << "line " << n;
        }
        EXPECT_EQ(t.excluded[static_cast<std::size_t>(t.row_of_line(42))], 1);
    }
}

} // namespace
