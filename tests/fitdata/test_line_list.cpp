// SPDX-License-Identifier: GPL-3.0-or-later
// The line list read as the fitting program reads it, written back byte for byte, edited in place and
// paired with the rows of a listing the program wrote from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "corpus.h"
#include "fit_program.h"
#include "guess_nqn.h"
#include "line_list.h"

using namespace linelist;

namespace {

// Feeds line lists, made up here or taken from the example inputs, to parse and checks the
// records, blends and stop position that come back. The parsed list keeps each line's text and
// line end, so joined and write must return the input bytes, and a map of changes keyed by record
// index must touch nothing else. The last part builds or scans tables of listing rows and pairs
// them with the records by line number. Some of those tests run the fitting program itself in a
// copied folder, in a fixed order: run, scan the listing, then pair it with the line list it was
// made from.
std::string read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole file in binary mode, so line ends reach the disk as given. The stream closes
// on return, which matters because the fitting program may read the file straight afterwards.
void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A record of nqn = 3: six 3-character fields, 18 blank columns, then the numbers.
std::string rec(const char* qn, const char* numbers) {
    std::string s = qn;
    // Pads to column 36, where the numbers start. A short field string therefore leaves its last
    // fields blank: "  1  1  1  0" gives four values and two blank fields. A string longer than 36
    // would be cut.
    s.resize(36, ' ');
    return s + numbers;
}

// One example input: its name without the extension, the quantum numbers per state (a record holds
// twice as many) and the number of records the file must give. The count belongs to the file's
// content and has to change with it.
struct InputCase {
    const char* name;
    int nqn;
    std::size_t records;
};

class ExampleInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(ExampleInput, ReadsEveryRecordAndWritesTheSameBytes) {
    const InputCase c = GetParam();
    const auto path = fit_program::inputs_dir() / (std::string(c.name) + ".lin");
    // An absent input skips the test rather than failing it.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is absent";
    const std::string bytes = read_bytes(path);
    const LineList list = parse(bytes, c.nqn);
    EXPECT_EQ(list.records.size(), c.records);
    // -1 means that reading was never stopped by a bad line; otherwise the reason is printed with
    // the failure.
    EXPECT_EQ(list.stop_line, -1) << list.stop_reason;
    EXPECT_EQ(joined(list), bytes);
    // An empty set of changes goes through the editing path and must give the same bytes as simply
    // joining the lines.
    EXPECT_EQ(write(list, {}), bytes);
    for (const Record& r : list.records) {
        // Upper and lower state together, so 6 values for nqn = 3 and 8 for nqn = 4.
        EXPECT_EQ(r.qn.size(), static_cast<std::size_t>(2 * c.nqn));
        EXPECT_GE(r.freq, 0); // o2_1and3 holds a line at 0
        EXPECT_GE(r.numbers, 2);
    }
}

// The file name doubles as the test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, ExampleInput,
                         ::testing::Values(InputCase{"csf", 3, 14}, InputCase{"h2coh_plus", 3, 32},
                                           InputCase{"ch3cn_MeCN", 4, 254}, InputCase{"o2_1and3", 2, 52}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineRecord, FieldsNumbersAndComment) {
    // The values expected from one line. The count in numbers is of those really written, which
    // tells a default from a value: "2143.2712,-.0002" gives 2, and the weight of 1 is then the
    // default.
    struct Case {
        std::string text;
        std::vector<int> qn;
        double freq, unc, wt;
        int numbers;
        std::string comment;
    };
    // The cases go through the ways numbers are separated and ended: blanks, commas, a '/' and
    // plain text. The last one has exponents without a fraction digit and with a D, so "5.E3 1D-2"
    // reads as 5000 and 0.01.
    const std::vector<Case> cases = {
        {rec("  1  0  1  1  0  0", "18396.7253     .0010  /Kuko et al. 1973"),
         {1, 0, 1, 1, 0, 0},
         18396.7253,
         0.001,
         1,
         2,
         "Kuko et al. 1973"},
        {rec("  2  1  2  1  1  1", "121864.526      .040   .717E-04"),
         {2, 1, 2, 1, 1, 1},
         121864.526,
         0.04,
         0.717e-4,
         3,
         ""},
        // Text after three numbers without a '/' is the comment too.
        {rec(" 10  1  9 10  0 10", "348102.330 .040 1.0 measured again"),
         {10, 1, 9, 10, 0, 10},
         348102.330,
         0.04,
         1.0,
         3,
         "measured again"},
        // A blend weight, then the source after a '/'.
        {rec("  5  2  4  4  2  3", "120000.00000    0.05000  0.5  /lab 1990"),
         {5, 2, 4, 4, 2, 3},
         120000.0,
         0.05,
         0.5,
         3,
         "lab 1990"},
        // Blank fields are blank, not 0; a lone frequency takes the program's 0.01.
        {rec("  1  1     1  0", "118750.3410"), {1, 1, blank_qn, 1, 0, blank_qn}, 118750.341, 0.01, 1, 1, ""},
        // Infrared: a negative uncertainty; commas separate too.
        {rec("  3  3  3  2  2  2", "2143.2712,-.0002"), {3, 3, 3, 2, 2, 2}, 2143.2712, -0.0002, 1, 2, ""},
        {rec("  1  1  1  0  0  0", "5.E3 1D-2 /exponents"),
         {1, 1, 1, 0, 0, 0},
         5000,
         0.01,
         1,
         2,
         "exponents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LineList list = parse(c.text + "\n", 3);
        ASSERT_EQ(list.records.size(), 1u);
        const Record& r = list.records[0];
        EXPECT_EQ(r.qn, c.qn);
        EXPECT_DOUBLE_EQ(r.freq, c.freq);
        EXPECT_DOUBLE_EQ(r.unc, c.unc);
        EXPECT_DOUBLE_EQ(r.wt, c.wt);
        EXPECT_EQ(r.numbers, c.numbers);
        EXPECT_EQ(r.comment, c.comment);
        // The sign of the uncertainty alone marks a record as infrared; there is no separate flag
        // in the text.
        EXPECT_EQ(r.infrared(), c.unc < 0);
    }
}

TEST(LineRecord, ReadingStopsWhereTheProgramStops) {
    // Two good records. The second shows whether reading went on past whatever stands between
    // them.
    const std::string a = rec("  1  0  1  0  0  0", "1000.0 .01"),
                      b = rec("  2  0  2  1  0  1", "2000.0 .01");
    struct Case {
        std::string bytes;
        std::size_t records;
        int stop_line;
    };
    const std::vector<Case> cases = {
        {a + "\n" + b + "\n", 2, -1},
        {a + "\n\n" + b + "\n", 1, 1},                                 // a blank line ends the records
        {a + "\n  1  2  3\n" + b + "\n", 1, 1},                        // so does a short one
        {a + "\n" + rec("  1  0  1  0  0  0", "/x") + "\n" + b, 1, 1}, // and one without a frequency
        {a + "\r\n" + b + "\r\n\r\n\r\n", 2, -1},                      // blank lines at the end are no stop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const LineList list = parse(c.bytes, 3);
        EXPECT_EQ(list.records.size(), c.records);
        EXPECT_EQ(list.stop_line, c.stop_line);
        // Lines after the stop give no records but stay in the list, so writing a file back cannot
        // lose its unread tail.
        EXPECT_EQ(joined(list), c.bytes);
    }
}

TEST(LineRecord, OddBytesAreReadAsTheProgramReadsThemAndKept) {
    // The NUL is added as a one-character string because a C string literal would end there, and
    // the " 7" behind it would be lost.
    const std::string nul = rec("  1  0  1  0  0  0", "1000.0 .01") + std::string(1, '\0') + " 7\n";
    // The fields and the frequency take 42 columns and the blanks another 100, so ".5" starts at
    // offset 142, past the 129 bytes that are read. It must not become the uncertainty, which
    // stays at the default 0.01, and it is kept as comment text with its '/'.
    const std::string longer =
        rec("  1  0  1  0  0  0", "1000.0") + std::string(100, ' ') + ".5 /past the card\n";
    const std::string tabs = rec("  1  0  1  0  0  0", "1000.0\t.02\t/tabbed") + "\n";
    struct Case {
        std::string bytes;
        double unc;
        std::string comment;
    };
    const std::vector<Case> cases = {
        {nul, 0.01, std::string("\0 7", 3)}, // the program's card ends at a NUL
        {longer, 0.01, ".5 /past the card"}, // it reads 129 bytes of a line
        {tabs, 0.02, "tabbed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const LineList list = parse(c.bytes, 3);
        ASSERT_EQ(list.records.size(), 1u);
        EXPECT_DOUBLE_EQ(list.records[0].unc, c.unc);
        EXPECT_EQ(list.records[0].comment, c.comment);
        EXPECT_EQ(write(list, {}), c.bytes);
        // A new uncertainty still lands in the record.
        const LineList again = parse(write(list, {{0, Change{false, 0.25}}}), 3);
        ASSERT_EQ(again.records.size(), 1u);
        // In the padded case the new number has to land within the bytes that are read. Written
        // beyond them it would be ignored, and the default 0.01 would come back instead of 0.25.
        EXPECT_DOUBLE_EQ(again.records[0].unc, 0.25);
    }
}

TEST(LineRecord, MoreThanSixQuantumNumbersTakeMoreColumns) {
    // Seven per state: 42 columns of fields before the numbers.
    const std::string text = "  1  2  3  4  5  6  7  1  2  3  4  5  6  6   12345.678  .005 /seven\n";
    const LineList list = parse(text, 7);
    ASSERT_EQ(list.records.size(), 1u);
    // 2 states x 7 numbers x 3 characters. With the 36 columns of smaller counts, the last two
    // fields would be taken for numbers and the frequency would read as 6.
    EXPECT_EQ(list.qn_columns, 42);
    EXPECT_EQ(list.records[0].qn, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 6}));
    EXPECT_DOUBLE_EQ(list.records[0].freq, 12345.678);
    EXPECT_EQ(list.records[0].comment, "seven");
}

TEST(Blends, ConsecutiveSameFrequencyAndUncertainty) {
    // Neighbours with equal frequency and equal uncertainty form a blend. A record after at least
    // two such members, at their frequency but with more than twice their uncertainty, gives the
    // blend's width: 0.05 > 2 x 0.01 makes record 5 one, while 0.02 is not more than 2 x 0.01, so
    // record 2 stands alone.
    const std::string bytes = rec("  1  0  1  0  0  0", "1000.0 .01 .5") + "\n" + // 0
                              rec("  1  1  1  0  0  0", "1000.0 .01 .5") + "\n" + // 1  blend 0-1
                              rec("  2  0  2  1  0  1", "1000.0 .02") + "\n" +    // 2  not > 2x: own line
                              rec("  3  0  3  2  0  2", "3000.0 .01") + "\n" +    // 3
                              rec("  3  1  3  2  1  2", "3000.0 .01") + "\n" +    // 4  blend 3-4 ...
                              rec("  3  2  3  2  2  2", "3000.0 .05") + "\n" +    // 5  ... its width record
                              rec("  3  3  3  2  3  2", "3000.0 .05") + "\n" +    // 6  own line after it
                              rec("  4  0  4  3  0  3", "4000.0 .01") + "\n" +    // 7
                              rec("  4  1  4  3  1  3", "4000.0 .05") + "\n";     // 8  one member: no width
    const LineList list = parse(bytes, 3);
    ASSERT_EQ(list.records.size(), 9u);
    ASSERT_EQ(list.blends.size(), 2u);
    EXPECT_EQ(list.blends[0].first, 0);
    EXPECT_EQ(list.blends[0].last, 1);
    // -1 stands for a blend without a width record; otherwise width is the index of that record,
    // which lies outside first to last.
    EXPECT_EQ(list.blends[0].width, -1);
    EXPECT_EQ(list.blends[1].first, 3);
    EXPECT_EQ(list.blends[1].last, 4);
    EXPECT_EQ(list.blends[1].width, 5);
    EXPECT_TRUE(list.records[5].width);
    // Records outside a blend give a null pointer, so callers have to check before using the
    // result.
    for (int i : {2, 6, 7, 8}) EXPECT_EQ(list.blend_of(i), nullptr) << i;
    // Asking for one member gives all of them. Members must share their uncertainty to count as a
    // blend, so changing only one would break it apart.
    EXPECT_EQ(uncertainty_targets(list, 1), (std::vector<int>{0, 1}));
    EXPECT_EQ(uncertainty_targets(list, 3), (std::vector<int>{3, 4}));
    EXPECT_EQ(uncertainty_targets(list, 5), (std::vector<int>{5})); // the width record alone
    EXPECT_EQ(uncertainty_targets(list, 7), (std::vector<int>{7}));
}

TEST(Blends, TheExampleInputHasTheProgramsBlends) {
    const auto path = fit_program::inputs_dir() / "ch3cn_MeCN.lin";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is absent";
    const LineList list = parse(read_bytes(path), 4);
    // Without this check, a list in which no blend was found would pass the loop below without
    // testing anything.
    ASSERT_FALSE(list.blends.empty());
    for (const Blend& b : list.blends) {
        // first and last are both members, so a blend has at least two records and last is always
        // the greater.
        EXPECT_LT(b.first, b.last);
        for (int k = b.first + 1; k <= b.last; ++k) {
            EXPECT_DOUBLE_EQ(list.records[static_cast<std::size_t>(k)].freq,
                             list.records[static_cast<std::size_t>(b.first)].freq);
            EXPECT_DOUBLE_EQ(list.records[static_cast<std::size_t>(k)].unc,
                             list.records[static_cast<std::size_t>(b.first)].unc);
        }
    }
}

TEST(UncertaintyText, AsManyDecimalsAsItNeedsInTheRecordsStyle) {
    struct Case {
        double value;
        const char* like;
        const char* text;
    };
    // The second text gives only the style: whether a 0 stands before the point. The decimals come
    // from the value, so 0.0001 in the style of ".001" becomes ".0001" and is not rounded to three
    // places. The product 0.00025 * 10 must print without digits from rounding error, and a whole
    // number gets no point.
    const std::vector<Case> cases = {
        {0.5, "0.05", "0.5"},
        {0.4, ".040", ".4"},
        {0.0025, ".00025", ".0025"},
        {0.00025 * 10, ".00025", ".0025"},
        {0.0001, ".001", ".0001"},
        {-0.002, "-.0002", "-.002"},
        {-0.00002, "-0.0002", "-0.00002"},
        {2, ".2", "2"},
        {0.1234567, "0.1", "0.1234567"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uncertainty_text(c.value, c.like), c.text) << c.value << " like " << c.like;
}

// The record decides the sign and the argument only the size, so a user may type either sign
// without turning an infrared line into a microwave one or the reverse.
TEST(UncertaintyText, InfraredKeepsItsSign) {
    Record ir;
    ir.unc = -0.0002;
    Record mw;
    mw.unc = 0.05;
    EXPECT_DOUBLE_EQ(signed_uncertainty(ir, 0.002), -0.002);
    EXPECT_DOUBLE_EQ(signed_uncertainty(ir, -0.002), -0.002);
    EXPECT_DOUBLE_EQ(signed_uncertainty(mw, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(signed_uncertainty(mw, -0.5), 0.5);
}

TEST(Edit, ANewUncertaintyStandsInItsRecordsPlace) {
    struct Case {
        std::string line;
        double unc;
        std::string after;
    };
    // A new number is right-aligned on the old one's last column while there is room: ".0010"
    // becoming ".01" gains two blanks in front. When it is too long it uses the blanks behind it
    // down to one, and then pushes the rest along: ".5" becoming ".00125" moves the comment three
    // columns to the right.
    const std::vector<Case> cases = {
        // Fits the blanks before it: the comment keeps its column.
        {rec("  1  0  1  1  0  0", "18396.7253     .0010  /Kuko"), 0.01,
         rec("  1  0  1  1  0  0", "18396.7253       .01  /Kuko")},
        {rec("  1  0  1  1  0  0", "18396.7253     .0010  /Kuko"), 0.0001,
         rec("  1  0  1  1  0  0", "18396.7253     .0001  /Kuko")},
        // Longer: it takes blanks after it, leaving one.
        {rec("  1  0  1  1  0  0", "18396.7253 .5  /Kuko"), 0.00125,
         rec("  1  0  1  1  0  0", "18396.7253 .00125 /Kuko")},
        // The last number on its line.
        {rec("  1  1  1  0", "118750.3410     .006"), 0.06, rec("  1  1  1  0", "118750.3410      .06")},
        // Infrared, comma-separated: right-aligned in the number's own columns.
        {rec("  3  3  3  2  2  2", "2143.2712,-.0002,1."), -0.002,
         rec("  3  3  3  2  2  2", "2143.2712, -.002,1.")},
        // Not written: after the frequency.
        {rec("  1  1  1  0", "118750.3410 /x"), 0.05, rec("  1  1  1  0", "118750.3410 0.05 /x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The CR LF ending shows that an edit keeps the line's own line end.
        const LineList list = parse(c.line + "\r\n", 3);
        ASSERT_EQ(list.records.size(), 1u);
        const std::string out = write(list, {{0, Change{false, c.unc}}});
        EXPECT_EQ(out, c.after + "\r\n");
        // What was written reads back as that uncertainty, and the rest as it was.
        const LineList again = parse(out, 3);
        ASSERT_EQ(again.records.size(), 1u);
        EXPECT_DOUBLE_EQ(again.records[0].unc, c.unc);
        // A number that ran into its neighbour would change the frequency or the comment on
        // reading back, even if the uncertainty looked right.
        EXPECT_DOUBLE_EQ(again.records[0].freq, list.records[0].freq);
        EXPECT_EQ(again.records[0].comment, list.records[0].comment);
    }
}

TEST(Edit, RemovingTakesOnlyThatRecordsLine) {
    const std::string a = rec("  1  0  1  0  0  0", "1000.0 .01") + "\n";
    const std::string b = rec("  2  0  2  1  0  1", "2000.0 .01 /b") + "\n";
    const std::string c = rec("  3  0  3  2  0  2", "3000.0 .01");
    const LineList list = parse(a + b + c, 3);
    // The key is the record's index from 0. The first member of Change says that the record is
    // removed, and the uncertainty is then left empty.
    EXPECT_EQ(write(list, {{1, Change{true, {}}}}), a + c);
    // The last line had no line end: the file still ends without one.
    EXPECT_EQ(write(list, {{2, Change{true, {}}}}), a + rec("  2  0  2  1  0  1", "2000.0 .01 /b"));
    // Removed and kept elsewhere: the program still reads the line as the record.
    const std::string kept = removed_entry(list, 1, "2026-12-19");
    // The note goes behind the comment already there. As it follows the first '/', nothing in it
    // is read as a number, so the record still counts two numbers below.
    EXPECT_EQ(kept, rec("  2  0  2  1  0  1", "2000.0 .01 /b") + " /removed 2026-12-19\n");
    const LineList back = parse(kept, 3);
    ASSERT_EQ(back.records.size(), 1u);
    EXPECT_DOUBLE_EQ(back.records[0].freq, 2000.0);
    EXPECT_DOUBLE_EQ(back.records[0].unc, 0.01);
    EXPECT_EQ(back.records[0].numbers, 2);
    EXPECT_EQ(change_text(list, 1, Change{true, {}}), "line 2 removed");
    // The old value is quoted as written in the file, and the new one follows its style without a
    // leading 0.
    EXPECT_EQ(change_text(list, 0, Change{false, 0.1}), "line 1 uncertainty .01 -> .1");
}

TEST(Edit, ChangesAtOnceLeaveEveryOtherByte) {
    const auto path = fit_program::inputs_dir() / "h2coh_plus.lin";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is absent";
    const std::string bytes = read_bytes(path);
    const LineList list = parse(bytes, 3);
    // Both keys are indexes into the list as parsed. Removing record 0 does not shift the meaning
    // of 5 within the same call.
    const std::string out = write(list, {{0, Change{true, {}}}, {5, Change{false, 0.4}}});
    const LineList after = parse(out, 3);
    ASSERT_EQ(after.records.size(), list.records.size() - 1);
    // Record 0 is gone, so each old record i is compared with the new record i - 1.
    for (std::size_t i = 1; i < list.records.size(); ++i) {
        const std::string& was = list.lines[list.records[i].line].text;
        const std::string& now = after.lines[after.records[i - 1].line].text;
        if (i == 5) {
            EXPECT_DOUBLE_EQ(after.records[i - 1].unc, 0.4);
            // Equal length shows that the new number fitted into the old one's columns and the
            // blanks before it, so nothing behind it moved.
            EXPECT_EQ(now.size(), was.size());
            EXPECT_EQ(now.substr(0, 50), was.substr(0, 50));
        } else {
            EXPECT_EQ(now, was) << i;
        }
    }
}

// A table as the scan fills it, from records of nqn = 3: row i is line `lines[i]`.
FitTable table_of(const std::vector<std::vector<int>>& qn, const std::vector<double>& mfs,
                  const std::vector<int>& lines) {
    // Builds the table without a listing. qn must hold at least six values for each row, and the
    // three arguments must have the same number of rows.
    FitTable t;
    t.rows = static_cast<int>(mfs.size());
    t.QN.assign(6 * mfs.size(), 0);
    for (int k = 0; k < 6; ++k)
        for (int r = 0; r < t.rows; ++r)
            t.QN[static_cast<std::size_t>(k * t.rows + r)] =
                qn[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)];
    t.mfs = mfs;
    // These two only need the right length here; copying the frequencies gives them that, and
    // their values mean nothing.
    t.cfs = t.res = mfs;
    t.unc.assign(mfs.size(), 0.01);
    t.line = lines;
    // The frequencies count as printed with five decimals, which sets how closely a record has to
    // agree with its row.
    t.decimals[0] = 5;
    return t;
}

TEST(Pairing, SaysWhereRowsAndRecordsDisagree) {
    const std::string bytes = rec("  1  0  1  0  0  0", "1000.12345 .01") + "\n" +
                              rec("  2  0  2  1  0  1", "2000.0 .01") + "\n" +
                              rec("  3  0  3  2  0  2", "3000.123456 .01") + "\n";
    const LineList list = parse(bytes, 3);
    // states holds one entry per row, not per record. differ counts the rows whose quantum numbers
    // or frequency disagree, and missing those whose line has no record.
    struct Case {
        const char* name;
        FitTable t;
        std::vector<Pair> states;
        int differ, missing;
    };
    // With five decimals the record's 3000.123456 is listed as 3000.12346 and agrees, while
    // 2000.001 against 2000.0 does not. In the second case the row at place 1 carries line number
    // 3, so it must be compared with the third record.
    const std::vector<Case> cases = {
        {"agree (the listing rounds to its decimals)",
         table_of({{1, 0, 1, 0, 0, 0}, {2, 0, 2, 1, 0, 1}, {3, 0, 3, 2, 0, 2}},
                  {1000.12345, 2000.0, 3000.12346}, {1, 2, 3}),
         {Pair::agrees, Pair::agrees, Pair::agrees},
         0,
         0},
        {"a skipped record: rows go by their line number, not their place",
         table_of({{1, 0, 1, 0, 0, 0}, {3, 0, 3, 2, 0, 2}}, {1000.12345, 3000.12346}, {1, 3}),
         {Pair::agrees, Pair::agrees},
         0,
         0},
        {"records swapped since the fit",
         table_of({{2, 0, 2, 1, 0, 1}, {1, 0, 1, 0, 0, 0}, {3, 0, 3, 2, 0, 2}},
                  {2000.0, 1000.12345, 3000.12346}, {1, 2, 3}),
         {Pair::qn_differ, Pair::qn_differ, Pair::agrees},
         2,
         0},
        {"a frequency changed",
         table_of({{1, 0, 1, 0, 0, 0}, {2, 0, 2, 1, 0, 1}, {3, 0, 3, 2, 0, 2}},
                  {1000.12345, 2000.001, 3000.12346}, {1, 2, 3}),
         {Pair::agrees, Pair::freq_differ, Pair::agrees},
         1,
         0},
        {"more rows than records",
         table_of({{1, 0, 1, 0, 0, 0}, {2, 0, 2, 1, 0, 1}, {3, 0, 3, 2, 0, 2}, {4, 0, 4, 3, 0, 3}},
                  {1000.12345, 2000.0, 3000.12346, 4000.0}, {1, 2, 3, 4}),
         {Pair::agrees, Pair::agrees, Pair::agrees, Pair::no_record},
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pairing p = pair_rows(list, c.t);
        EXPECT_EQ(p.state, c.states);
        EXPECT_EQ(p.differ, c.differ);
        EXPECT_EQ(p.missing, c.missing);
        // The note is empty exactly when there is nothing to report.
        EXPECT_EQ(pairing_note(p, c.t, "x.lin").empty(), c.differ + c.missing == 0);
    }
    // Refers to the case of swapped records by its position, so a case inserted before it would
    // change what is tested here.
    const FitTable swapped = cases[2].t;
    EXPECT_EQ(pairing_note(pair_rows(list, swapped), swapped, "x.lin"),
              "2 of 3 lines do not match x.lin (first: line 1, quantum numbers); it changed since the fit, "
              "or is another file of that name");
}

class ProgramPairs : public ::testing::TestWithParam<const char*> {};

// The count of quantum numbers is guessed from the listing the program has just written, not
// given, and the same count then reads both the listing and the line list.
TEST_P(ProgramPairs, EveryRowOfARealListingMatchesItsRecord) {
    FIT_PROGRAM_OR_SKIP();
    const std::string name = GetParam();
    const std::filesystem::path dir = fit_program::copy_inputs(name);
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(fit_program::run(dir, name), 0);
    std::FILE* f = std::fopen((dir / (name + ".fit")).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    const NqnGuess guess = guess_nqn_stream(f);
    // The guess reads from the open stream; the scan opens the file by its path again, so the
    // stream is closed first.
    std::fclose(f);
    ASSERT_GT(guess.nqn, 0);
    FitStore store;
    ASSERT_TRUE(corpus::scan_file(dir / (name + ".fit"), guess.nqn, store).ok);
    ASSERT_FALSE(store.tables.empty());
    const std::string bytes = read_bytes(dir / (name + ".lin"));
    const LineList list = parse(bytes, guess.nqn);
    // A listing may hold several tables, and each is paired with the same line list.
    for (const FitTable& t : store.tables) {
        const Pairing p = pair_rows(list, t);
        EXPECT_TRUE(p.all_agree()) << pairing_note(p, t, name + ".lin");
    }
    // The same folder with two records swapped: the listing no longer matches, and says so.
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::swap(lines[0], lines[1]);
    std::string swapped;
    // Each line gets its LF back, because getline removed it; a CR would still be in the line.
    for (const std::string& l : lines) swapped += l + "\n";
    write_bytes(dir / (name + ".lin"), swapped);
    // The program is not run again: the rows are from the fit before the swap, so exactly the two
    // exchanged lines must disagree.
    const Pairing p = pair_rows(parse(swapped, guess.nqn), store.tables.back());
    EXPECT_EQ(p.differ, 2);
    EXPECT_EQ(p.first_bad_row >= 0, true);
    std::filesystem::remove_all(dir);
}

// A width record after the example's first blend: the program reads it as the blend's width, and lists
// it without quantum numbers at frequency 0; its row still pairs with it.
TEST(ProgramPairsWidth, AWidthRecordPairsWithItsRow) {
    FIT_PROGRAM_OR_SKIP();
    const std::filesystem::path dir = fit_program::copy_inputs("ch3cn_MeCN");
    ASSERT_FALSE(dir.empty());
    const std::string bytes = read_bytes(dir / "ch3cn_MeCN.lin");
    const LineList before = parse(bytes, 4);
    ASSERT_FALSE(before.blends.empty());
    const Blend b = before.blends.front();
    // The blend must not have a width record yet, or the one added below would not be taken as its
    // width.
    ASSERT_EQ(b.width, -1);
    const Record& last = before.records[static_cast<std::size_t>(b.last)];
    // Copies the blend's last member up to the end of its frequency, so fields and frequency match
    // it exactly, and gives it a new uncertainty. That has to be more than twice the members' own
    // to make a width record, which is checked after parsing.
    std::string width = before.lines[last.line].text.substr(0, last.freq_at + last.freq_len) + "  .0050";
    std::string with;
    for (std::size_t k = 0; k < before.lines.size(); ++k) {
        with += before.lines[k].text + before.lines[k].eol;
        // The new line must follow the last member directly, since a blend is made of consecutive
        // records.
        if (k == last.line) with += width + "\n";
    }
    write_bytes(dir / "ch3cn_MeCN.lin", with);
    ASSERT_EQ(fit_program::run(dir, "ch3cn_MeCN"), 0);
    const LineList list = parse(with, 4);
    ASSERT_EQ(list.blends.front().width, b.last + 1);
    FitStore store;
    ASSERT_TRUE(corpus::scan_file(dir / "ch3cn_MeCN.fit", 4, store).ok);
    ASSERT_FALSE(store.tables.empty());
    const FitTable& t = store.tables.back();
    const int row = t.row_of_line(b.last + 2);
    ASSERT_GE(row, 0);
    EXPECT_EQ(t.mfs[static_cast<std::size_t>(row)], 0.0);
    const Pairing p = pair_rows(list, t);
    // The row's frequency of 0 and its lack of quantum numbers must not count as a disagreement,
    // although the record has both.
    EXPECT_TRUE(p.all_agree()) << pairing_note(p, t, "ch3cn_MeCN.lin");
    // A new uncertainty for a member goes to the members; the width record takes its own alone.
    EXPECT_EQ(uncertainty_targets(list, b.first).size(), static_cast<std::size_t>(b.last - b.first + 1));
    EXPECT_EQ(uncertainty_targets(list, b.last + 1), std::vector<int>{b.last + 1});
    std::filesystem::remove_all(dir);
}

// Only names are needed, as the test works out the count of quantum numbers itself. Each name
// costs a full run of the fitting program.
INSTANTIATE_TEST_SUITE_P(ExampleInputs, ProgramPairs,
                         ::testing::Values("csf", "h2coh_plus", "ch3cn_MeCN", "o2_1and3"));

} // namespace
