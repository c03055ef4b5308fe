// SPDX-License-Identifier: GPL-3.0-or-later
// The listing scan over the real listings, checked against counts and values found independently.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "corpus.h"
#include "scan.h"
#include "store.h"

namespace {

namespace fs = std::filesystem;

using corpus::corpus_dir;
using corpus::Listing;
using corpus::scan_file;

std::vector<std::string> read_lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// What the listing holds, counted with regular expressions over whole lines.
struct Counted {
    int rms_lines = 0;
    std::vector<int> rows; // rows of each table, in file order
    std::vector<std::vector<std::string>> tables;
    // Per row of each table: 1 for the row after an exclusion marker and, when that row is a blend's, for
    // the blend's other rows after it and its width row.
    std::vector<std::vector<int>> left_out;
    int rejected = 0; // rows that follow a marker
};

// The whitespace-separated fields after a row's colon.
std::vector<std::string> fields_of(const std::string& line) {
    std::istringstream in(line.substr(line.find(':') + 1));
    std::vector<std::string> f;
    for (std::string s; in >> s;) f.push_back(s);
    return f;
}

// Whether `line` is another row of the blend whose first row is `first`: a long row with the same
// measured frequency and averaged calculated frequency and residual (the fields as printed), or the
// blend's width row (nothing before a measured frequency of 0).
bool same_blend(const std::string& first, const std::string& line, int dqn) {
    const std::vector<std::string> a = fields_of(first), b = fields_of(line);
    const std::size_t q = 2 * static_cast<std::size_t>(dqn);
    if (b.size() == 5 && std::stod(b[0]) == 0) return true;
    return a.size() == q + 8 && b.size() == q + 8 && a[q] == b[q] && a[q + 5] == b[q + 5] &&
           a[q + 6] == b[q + 6];
}

Counted count(const std::vector<std::string>& lines, int nlines, int dqn) {
    static const std::regex row(R"(^\s*\d+:.*)");
    static const std::regex excluded(R"(.*\*\*\*\*\* NEXT LINE NOT USED IN FIT.*)");
    Counted c;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("MICROWAVE RMS =") != std::string::npos) ++c.rms_lines;
        if (lines[i].find("EXP.FREQ.  -  CALC.FREQ.") == std::string::npos) continue;
        std::vector<std::string> t;
        std::vector<int> out;
        std::size_t j = i + 1;
        std::string blend_first; // the first row of a rejected blend still open
        while (j < lines.size() && static_cast<int>(t.size()) < nlines) {
            bool marked = std::regex_match(lines[j], excluded);
            if (marked) ++j;
            if (j >= lines.size() || !std::regex_match(lines[j], row)) break;
            const std::string& l = lines[j++];
            bool blend_row = !marked && !blend_first.empty() && same_blend(blend_first, l, dqn);
            if (marked) {
                ++c.rejected;
                blend_first = fields_of(l).size() == 2 * static_cast<std::size_t>(dqn) + 8 ? l : "";
            } else if (!blend_row || fields_of(l).size() == 5) {
                blend_first.clear();
            }
            t.push_back(l);
            out.push_back(marked || blend_row ? 1 : 0);
        }
        c.rows.push_back(static_cast<int>(t.size()));
        c.tables.push_back(t);
        c.left_out.push_back(out);
        i = j - 1;
    }
    return c;
}

class Corpus : public testing::TestWithParam<Listing> {};

TEST_P(Corpus, BlocksRowsAndValuesMatchTheFile) {
    const Listing& l = GetParam();
    fs::path p = corpus_dir() / l.file;
    if (!fs::exists(p)) GTEST_SKIP() << "no " << p;
    FitStore st;
    ScanResult r = scan_file(p, l.dqn, st);
    ASSERT_TRUE(r.ok) << r.reason;

    std::vector<std::string> lines = read_lines(p);
    Counted c = count(lines, st.nlines, l.dqn);
    EXPECT_EQ(st.nblocks, c.rms_lines);
    ASSERT_GE(st.tables.size(), static_cast<std::size_t>(st.nblocks));
    ASSERT_FALSE(c.rows.empty());
    // Each block holds the last table before its RMS pair; in these listings one table per block.
    ASSERT_EQ(c.rows.size(), st.tables.size());
    std::size_t checked = 0, total = 0;
    for (std::size_t b = 0; b < st.tables.size(); ++b) {
        const FitTable& t = st.tables[b];
        EXPECT_EQ(t.rows, c.rows[b]) << "table " << b;
        ASSERT_EQ(t.mfs.size(), static_cast<std::size_t>(t.rows));
        // Every row that follows a marker line is flagged with the rest of its blend, and no other; every
        // long row has its blend figures, in row order.
        EXPECT_EQ(std::vector<int>(t.excluded.begin(), t.excluded.end()), c.left_out[b]) << "table " << b;
        ASSERT_EQ(t.est_err.size(), static_cast<std::size_t>(t.rows));
        ASSERT_EQ(t.blends.size(), static_cast<std::size_t>(t.nlong)) << "table " << b;
        for (std::size_t k = 0, i = 0; i < static_cast<std::size_t>(t.rows); ++i)
            if (t.longrow[i]) {
                EXPECT_EQ(t.blends[k++].row, static_cast<int>(i)) << b << ":" << i;
            }
        // Rows whose fields can be told apart: after the colon, 2*dqn integers up to the first token
        // with a point, then five values (eight for a blend), each standing alone.
        static const std::regex integer(R"(-?\d+)");
        for (int i = 0; i < t.rows; ++i) {
            ++total;
            const std::string& line = c.tables[b][static_cast<std::size_t>(i)];
            std::size_t colon = line.find(':');
            std::istringstream in(line.substr(colon + 1));
            std::vector<std::string> qn, val;
            for (std::string s; in >> s;) {
                if (!val.empty() || s.find('.') != std::string::npos)
                    val.push_back(s);
                else
                    for (std::sregex_iterator m(s.begin(), s.end(), integer), e; m != e; ++m)
                        qn.push_back(m->str());
            }
            bool is_long = val.size() == 8;
            if (qn.size() != 2 * static_cast<std::size_t>(l.dqn) || (val.size() != 5 && !is_long)) continue;
            ++checked;
            std::size_t ri = static_cast<std::size_t>(i);
            for (int k = 0; k < 2 * l.dqn; ++k)
                EXPECT_EQ(t.qn_run(k)[i], std::stoi(qn[static_cast<std::size_t>(k)])) << b << ":" << i;
            EXPECT_EQ(t.mfs[ri], std::stod(val[0])) << b << ":" << i;
            EXPECT_EQ(t.unc[ri], std::stod(val[3])) << b << ":" << i;
            EXPECT_EQ(t.longrow[ri], is_long ? 1 : 0) << b << ":" << i;
            EXPECT_EQ(t.cfs[ri], std::stod(val[is_long ? 5 : 1])) << b << ":" << i;
            EXPECT_EQ(t.res[ri], std::stod(val[is_long ? 6 : 2])) << b << ":" << i;
            EXPECT_EQ(t.est_err[ri], std::stod(val[4])) << b << ":" << i;
            EXPECT_EQ(t.own_calc(i), std::stod(val[1])) << b << ":" << i;
            EXPECT_EQ(t.own_diff(i), std::stod(val[2])) << b << ":" << i;
            EXPECT_EQ(t.weight(i), is_long ? std::stod(val[7]) : 1.0) << b << ":" << i;
        }
    }
    EXPECT_GT(checked, total * 9 / 10) << "too few rows could be checked independently";
    // Each marker line of the file flags one observation: at least the row after it.
    long markers = 0, flagged = 0;
    for (const std::string& line : lines)
        markers += line.find("NEXT LINE NOT USED IN FIT") != std::string::npos;
    for (const FitTable& t : st.tables) flagged += std::count(t.excluded.begin(), t.excluded.end(), 1);
    EXPECT_EQ(c.rejected, markers);
    EXPECT_GE(flagged, markers);
}

INSTANTIATE_TEST_SUITE_P(Listings, Corpus, testing::ValuesIn(corpus::listings),
                         [](const testing::TestParamInfo<Listing>& i) {
                             std::string n = fs::path(i.param.file).stem().string();
                             return n;
                         });

TEST(CorpusValues, LayoutOf1998IsRefused) {
    fs::path p = corpus_dir() / "h2s_1998.fit";
    if (!fs::exists(p)) GTEST_SKIP() << "no " << p;
    FitStore st;
    st.nlines = 11;
    ScanResult r = scan_file(p, 3, st);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("\"LINES REQUESTED =\""), std::string::npos) << r.reason;
    EXPECT_EQ(st.nlines, 11);
}

FitStore read(const char* file, int dqn) {
    FitStore st;
    ScanResult r = scan_file(corpus_dir() / file, dqn, st);
    EXPECT_TRUE(r.ok) << r.reason;
    return st;
}

TEST(CorpusValues, KnownRowsAndCounts) {
    if (!fs::exists(corpus_dir())) GTEST_SKIP() << "no " << corpus_dir();
    // ch3oh, 8 quantum numbers: row 2 "5 1 4 0 6 5 0 5 | 5 0 5 1 6 5 0 5  197464.26700  197464.30703 -0.04003
    // 0.07000".
    FitStore m = read("ch3oh.fit", 8);
    ASSERT_EQ(m.nblocks, 1);
    const FitTable& t = m.tables[0];
    EXPECT_EQ(t.rows, 277);
    EXPECT_EQ(t.mfs[1], 197464.267);
    EXPECT_EQ(t.cfs[1], 197464.30703);
    EXPECT_EQ(t.res[1], -0.04003);
    EXPECT_EQ(t.unc[1], 0.07);
    EXPECT_EQ(t.qn_run(7)[1], 5);
    EXPECT_EQ(t.qn_run(11)[1], 1);
    // ch3cn row 184 is above 1 THz: its first digit starts before column 45.
    FitStore c = read("ch3cn.fit", 4);
    ASSERT_GE(c.tables.size(), 1u);
    EXPECT_EQ(c.tables[0].mfs.at(183), 1118807.399);
    EXPECT_EQ(c.tables[0].cfs.at(183), 1118807.40553);
    // Rows 54 and 55 are one blend: the averaged figures in cfs, each row's own and its weight beside.
    EXPECT_EQ(c.tables[0].cfs.at(53), 110375.04716);
    EXPECT_EQ(c.tables[0].own_calc(53), 110375.04465);
    EXPECT_EQ(c.tables[0].own_diff(54), -0.00233);
    EXPECT_EQ(c.tables[0].weight(53), 0.415);
    EXPECT_EQ(c.tables[0].weight(54), 0.585);
    EXPECT_EQ(c.tables[0].weight(52), 1.0);
    // asym asks for 500 lines and holds 50 rows per table; finfit 901 and 8 rows in 30 tables.
    FitStore a = read("asym.fit", 3);
    EXPECT_EQ(a.nlines, 500);
    EXPECT_EQ(a.nblocks, 3);
    EXPECT_EQ(a.tables.at(2).rows, 50);
    EXPECT_EQ(a.rms.at(0), 33.072484);
    EXPECT_EQ(a.sigma.at(0), 661.44967);
    FitStore ff = read("finfit.fit", 3);
    EXPECT_EQ(ff.nblocks, 30);
    EXPECT_EQ(ff.tables.at(29).rows, 8);
    // No iterations still prints one table and one RMS pair.
    FitStore z = read("generated/zeroiter.fit", 3);
    EXPECT_EQ(z.niter, 0);
    EXPECT_EQ(z.nblocks, 1);
    EXPECT_EQ(z.tables.at(0).rows, 227);
}

} // namespace
