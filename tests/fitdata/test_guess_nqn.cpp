// SPDX-License-Identifier: GPL-3.0-or-later
// The quantum numbers per state named from a listing's rows: rows written as the fitting program writes
// them for every count, the listings it cannot tell, and every real listing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "corpus.h"
#include "guess_nqn.h"
#include "scan.h"
#include "store.h"

namespace {

namespace fs = std::filesystem;

std::string fmt(const char* f, double v) {
    char b[64];
    std::snprintf(b, sizeof b, f, v);
    return b;
}

std::string fmt_int(const char* f, int v) {
    char b[64];
    std::snprintf(b, sizeof b, f, v);
    return b;
}

// A table row as the fitting program prints it: "%5d: ", the quantum numbers as "%3d" blank-padded
// to 12 fields, then "%14.5f%14.5f %10.5f %10.5f %9.5f" (7 decimals for an infrared line, whose
// uncertainty is negative) and for a blend's row "%14.5f %10.5f %6.4f" after it.
struct Row {
    int n = 1;
    std::vector<int> qn; // both states; empty for a blend's width row
    double mfs = 0, cfs = 0, diff = 0, err = 0.05;
    bool blend = false;
};

std::string row(const Row& r) {
    const bool ir = r.err < 0;
    std::string s = fmt_int("%5d: ", r.n);
    for (int q : r.qn) s += fmt_int("%3d", q);
    for (std::size_t k = r.qn.size(); k < 12; ++k) s += "   ";
    const char* f = ir ? "%14.7f" : "%14.5f";
    const char* g = ir ? " %10.7f" : " %10.5f";
    s += fmt(f, r.mfs) + fmt(f, r.cfs) + fmt(g, r.diff) + fmt(g, r.err) + fmt(ir ? " %9.7f" : " %9.5f", 0.0);
    if (r.blend) s += fmt(f, r.cfs) + fmt(g, r.diff) + fmt(" %6.4f", 0.5);
    return s;
}

const char* const table_heading =
    "                                        EXP.FREQ.  -  CALC.FREQ. -   DIFF.  - "
    "EXP.ERR.- EST.ERR.-AVG. CALC.FREQ. -  DIFF. - WT.";

// A listing around `rows` (lines, each with its end of line), with one RMS pair and a second table
// that says nothing to the guess.
std::string listing(const std::string& rows, const std::string& header = "LINES REQUESTED=   20 "
                                                                         "NUMBER OF PARAMETERS=  3 "
                                                                         "NUMBER OF ITERATIONS=  2") {
    return "MADEUP  rows written for every count                    Sat Dec 19 03:00:00 2026\n" + header +
           "\n  MARQUARDT PARAMETER =0.0000E+000 max (OBS-CALC)/ERROR =1.0000E+007\n"
           "Bad Line( 11):   5  7  0  4  6  0                     123456.78900  0.05000\n" +
           table_heading + "\n" + rows + " MICROWAVE AVG =        0.004235 MHz, IR AVG =        0.00000\n" +
           " MICROWAVE RMS =        0.039888 MHz, IR RMS =        0.00000\n" +
           " END OF ITERATION  1 OLD, NEW RMS ERROR=        0.88877         0.88877\n" + table_heading +
           "\n" + row({1, {1, 2}, 100.0, 100.0, 0.0}) + "\n";
}

// The quantum numbers of both states of row r for count n: values that fill the fields in every way
// the program writes them (one, two and three digits, negative numbers that meet their neighbour).
std::vector<int> qn_of(int n, int r) {
    std::vector<int> q;
    for (int k = 0; k < 2 * n; ++k) q.push_back(k % 3 == 2 ? -(r + 11 * k) % 99 : (r * 37 + k * 53) % 130);
    return q;
}

// Rows of every kind for count n: short, left out of the fit, a blend of long rows with its width row
// (blank quantum numbers, measured frequency 0), infrared, and a frequency above 1e7 MHz.
std::vector<Row> rows_for(int n) {
    std::vector<Row> rows;
    int line = 1;
    auto add = [&](double mfs, double err, bool blend) {
        rows.push_back({line, qn_of(n, line), mfs, mfs - 0.01, 0.01, err, blend});
        ++line;
    };
    add(8420.3548, 0.05, false);
    add(23456.789, 0.05, false); // left out of the fit
    add(66714.8608, 0.05, true);
    add(66714.8608, 0.05, true);
    rows.push_back({line++, {}, 0.0, 0.0, 0.0, 0.2, false}); // the blend's width row
    add(1234.5678901, -0.0005, false);
    add(2157577.773, 0.052, false);
    add(-0.0, 0.05, false);
    return rows;
}

std::string text_of(const std::vector<Row>& rows) {
    std::string t;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == 1) t += " ***** NEXT LINE NOT USED IN FIT\n";
        t += row(rows[i]) + "\n";
    }
    return t;
}

class Counts : public testing::TestWithParam<int> {};

TEST_P(Counts, RowsWrittenWithTheCountNameIt) {
    const int n = GetParam();
    const std::vector<Row> rows = rows_for(n);
    const std::string text = listing(text_of(rows));
    const NqnGuess g = guess_nqn_text(text);
    EXPECT_EQ(g.nqn, n) << g.reason << "\n" << text;
    EXPECT_EQ(g.rows, static_cast<int>(rows.size()));

    // The rows are what the scan reads with that count: the fixture is a listing it knows.
    FitStore st;
    const ScanResult r = scan_text(text, n, st);
    ASSERT_TRUE(r.ok) << r.reason;
    ASSERT_FALSE(st.tables.empty());
    const FitTable& t = st.tables[0];
    ASSERT_EQ(t.rows, static_cast<int>(rows.size()));
    for (int i = 0; i < t.rows; ++i)
        for (int k = 0; k < 2 * n; ++k) {
            const std::vector<int>& q = rows[static_cast<std::size_t>(i)].qn;
            EXPECT_EQ(t.qn_run(k)[i], q.empty() ? 0 : q[static_cast<std::size_t>(k)])
                << "row " << i << " k " << k;
        }
    // And its numbers, the blend's width row's too: that row keeps six counts' columns whatever n is.
    for (int i = 0; i < t.rows; ++i) {
        const Row& w = rows[static_cast<std::size_t>(i)];
        const auto i_ = static_cast<std::size_t>(i);
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_NEAR(t.mfs[i_], w.mfs, 1e-5);
        EXPECT_NEAR(t.cfs[i_], w.cfs, 1e-5);
        EXPECT_NEAR(t.res[i_], w.diff, 1e-5);
        EXPECT_NEAR(t.unc[i_], w.err, 1e-7);
    }

    // A file read from where it stands, with CRLF line ends, says the same.
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs(crlf.c_str(), f);
    std::rewind(f);
    const NqnGuess s = guess_nqn_stream(f);
    std::fclose(f);
    EXPECT_EQ(s.nqn, n) << s.reason;
}

INSTANTIATE_TEST_SUITE_P(OneToEight, Counts, testing::Range(1, 9));

// A long table is not read to its end: its first rows tell the count.
TEST(Guess, ReadsTheFirstTenThousandRowsOfALongTable) {
    std::string rows;
    for (int i = 1; i <= 12000; ++i) rows += row({i, {i % 50, 1, i % 49, 3}, 1000.0 + i}) + "\n";
    const NqnGuess g = guess_nqn_text(listing(rows));
    EXPECT_EQ(g.nqn, 2) << g.reason;
    EXPECT_EQ(g.rows, 10000);
}

// Single rows in the layouts the program writes, the 1998 one too, each with the count it fits, and
// rows changed by hand so that they fit none.
struct OneRow {
    const char* name;
    std::string text;
    bool old_layout;
    int nqn;
};

class RowCounts : public testing::TestWithParam<OneRow> {};

TEST_P(RowCounts, FitTheirCount) {
    const OneRow& c = GetParam();
    std::string why;
    const int n = row_nqn(c.text, c.text.find(':'), c.old_layout, why);
    EXPECT_EQ(n, c.nqn) << why << "\n" << c.text;
    EXPECT_EQ(why.empty(), n >= 0) << why;
}

// `text` with `count` characters at `at` replaced by `with`.
std::string edited(std::string text, std::size_t at, std::size_t count, const std::string& with) {
    return text.replace(at, count, with);
}

const std::string two = row({1, {1, 1, 1, 0}, 118750.341, 118750.33431, 0.00669, 0.006});

INSTANTIATE_TEST_SUITE_P(
    Layouts, RowCounts,
    testing::Values(
        OneRow{"negative_numbers_meet", row({9, {19, -17, 18, 17}, 347505.3969}), false, 2},
        OneRow{"one_per_state", row({3, {4, 3}, 23870.129}), false, 1},
        OneRow{"six_fill_the_area", row({12, {4, 0, 4, 0, 3, 3, 3, 0, 3, 0, 2, 2}, 25335.0361}), false, 6},
        OneRow{"eight_widen_it",
               row({2, {5, 1, 4, 0, 6, 5, 0, 5, 5, 0, 5, 1, 6, 5, 0, 5}, 197464.267, 0, 0, 0.07, true}),
               false, 8},
        OneRow{"width_row", row({19, {}, 0.0, 0.0, 0.0, 0.2}), false, 0},
        OneRow{"layout_1998", edited(row({1, {3, 3, 1, 4, 0, 4}, 35028.15}), 6, 1, ""), true, 3},
        OneRow{"beyond_1e8_MHz", row({7, {1, 0, 1, 0}, 123456789.12345}), false, 2},
        OneRow{"shifted_by_one", edited(two, 6, 1, ""), false, -1},
        OneRow{"odd_fields", row({1, {1, 1, 1}, 118750.341}), false, -1},
        OneRow{"gap_between_numbers", edited(two, 10, 3, "   "), false, -1},
        OneRow{"letters", edited(two, 10, 3, " ab"), false, -1},
        OneRow{"no_frequency", two.substr(0, 20), false, -1}),
    [](const testing::TestParamInfo<OneRow>& i) { return std::string(i.param.name); });

// What does not tell a count, and the words that say why.
struct Untold {
    const char* name;
    std::string text;
    const char* phrase;
};

class CannotTell : public testing::TestWithParam<Untold> {};

TEST_P(CannotTell, SaysWhy) {
    const Untold& c = GetParam();
    const NqnGuess g = guess_nqn_text(c.text);
    EXPECT_EQ(g.nqn, -1);
    EXPECT_NE(g.reason.find(c.phrase), std::string::npos) << g.reason;
}

const std::string width_row = row({5, {}, 0.0, 0.0, 0.0, 0.2, false}) + "\n";

INSTANTIATE_TEST_SUITE_P(
    Listings, CannotTell,
    testing::Values(
        Untold{"not_a_listing", "just some notes\nand more\n", "not a fit listing"},
        Untold{"no_table", "TITLE\nLINES REQUESTED=    3 NUMBER OF PARAMETERS=  3 NUMBER OF ITERATIONS=  1\n",
               "no line table"},
        Untold{"empty_table", listing(""), "has no rows"},
        Untold{"only_width_rows", listing(width_row + width_row),
               "no row of its first line table has quantum"},
        Untold{"rows_disagree",
               listing(row({1, {1, 0, 1, 0, 0, 0}, 100.0}) + "\n" + width_row +
                       row({12, {1, 1, 1, 0}, 200.0}) + "\n"),
               "the row \"1:\" (line 6) fits 3, the row \"12:\" (line 8) fits 2"},
        Untold{
            "row_fits_none",
            listing(
                row({1, {1, 0}, 100.0}) + "\n" +
                "    2:  1  0                                115271.20180  115271.20000   0.00180    0.00500"
                "   0.00000\n"),
            "the row \"2:\" (line 7 of the file) fits no count: its measured frequency ends 51 characters"}),
    [](const testing::TestParamInfo<Untold>& i) { return std::string(i.param.name); });

// The count of every real listing, from its own description (SOURCES.txt, generated/README.txt) and
// its rows: the corpus list where the scan reads the listing, and the 1998 one (J Ka Kc).
int right_count(const std::string& file) {
    if (file == "h2s_1998.fit") return 3;
    return corpus::dqn_of(file);
}

TEST(GuessCorpus, NamesTheCountOfEveryRealListing) {
    const fs::path dir = corpus::corpus_dir();
    if (!fs::exists(dir)) GTEST_SKIP() << "no " << dir;
    int seen = 0;
    for (const char* sub : {"", "generated"}) {
        const fs::path folder = *sub ? dir / sub : dir;
        for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
            if (e.path().extension() != ".fit") continue;
            const std::string file =
                *sub ? std::string(sub) + "/" + e.path().filename().string() : e.path().filename().string();
            const int right = right_count(file);
            EXPECT_GT(right, 0) << file << " has no known count: add it here";
            std::string why;
            std::FILE* f = open_listing(e.path().c_str(), why);
            ASSERT_NE(f, nullptr) << why;
            const NqnGuess g = guess_nqn_stream(f);
            std::fclose(f);
            EXPECT_EQ(g.nqn, right) << file << ": " << g.reason;
            EXPECT_GT(g.rows, 0) << file;
            ++seen;
        }
    }
    EXPECT_GE(seen, 12);
}

} // namespace
