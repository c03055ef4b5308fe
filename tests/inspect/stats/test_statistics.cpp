// SPDX-License-Identifier: GPL-3.0-or-later
// Statistics by group: the group of all lines against the figures every real listing prints, and the
// groups of a small fixture against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "corpus.h"
#include "statistics.h"

namespace {

using namespace inspect::stats;

const Group* find_group(const std::vector<Group>& gs, const std::string& name) {
    for (const Group& g : gs)
        if (g.name == name) return &g;
    return nullptr;
}

// The program prints 0 for an average over no lines.
double or_zero(double v) {
    return std::isnan(v) ? 0.0 : v;
}

// How far the sums over printed residuals may stray from the program's own: half a unit of the last
// printed decimal of each residual (5 for microwave lines, 7 for infrared ones), carried through the
// RMS of normalised residuals by each observation's weight, plus half a unit of the printed figure.
struct Tolerances {
    double mw, ir, old_rms;
};

Tolerances tolerances(const FitTable& t) {
    double sq = 0;
    int n = 0;
    for (const Observation& o : observations(t)) {
        if (o.excluded) continue;
        const double half = o.infrared ? 0.5e-7 : 0.5e-5;
        const double w = o.res != 0 ? std::fabs(o.norm / o.res)
                                    : 1.0 / std::fabs(t.unc[static_cast<std::size_t>(o.first)]);
        sq += o.count * (half * w) * (half * w);
        n += o.count;
    }
    return {0.5e-5 + 0.5e-6 + 1e-12, 0.5e-7 + 0.5e-5 + 1e-12,
            (n > 0 ? std::sqrt(sq / n) : 0) + 0.5e-5 + 1e-12};
}

// The listings whose fit holds a parameter with an a-priori error below 1e30: its constraint adds to
// the OLD RMS ERROR, which the rows cannot show.
bool constrained(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    bool in_params = false;
    while (std::getline(in, line)) {
        if (line.find("A.PRIORI ERROR") != std::string::npos) {
            in_params = true;
            continue;
        }
        if (!in_params) continue;
        if (line.find("parameters read") != std::string::npos) break;
        // "    1      1         10000   9.0001234560000E+03    1.000000E+36 A"
        std::istringstream row(line);
        long long a = 0, b = 0, code = 0;
        double value = 0, err = 0;
        if (!(row >> a >> b >> code >> value >> err)) continue;
        // A tiny error holds the parameter fixed; a negative one ties it to the one before: neither weighs.
        if (err > 1e-30 && err < 1e30) return true;
    }
    return false;
}

// Every iteration of every real listing: the group of all lines gives the MICROWAVE and IR AVG and
// RMS the listing prints, the lines rejected from the fit, and its OLD RMS ERROR where no parameter is
// constrained (where some are, the rows' share of it cannot exceed it).
TEST(StatisticsCorpus, AllLinesGroupGivesThePrintedFigures) {
    const std::filesystem::path dir = corpus::corpus_dir();
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no real listings at " << dir;
    int checked = 0;
    for (const corpus::Listing& l : corpus::listings) {
        SCOPED_TRACE(l.file);
        FitStore st;
        ASSERT_TRUE(corpus::scan_file(dir / l.file, l.dqn, st).ok);
        const bool apriori = constrained(dir / l.file);
        for (int b = 0; b < st.nblocks; ++b) {
            SCOPED_TRACE("iteration " + std::to_string(b + 1));
            const FitTable& t = st.tables[static_cast<std::size_t>(b)];
            const IterationInfo& it = st.iterations[static_cast<std::size_t>(b)];
            if (t.rows == 0 || !it.mw_avg) continue;
            const std::vector<Group> gs = group_stats(t, GroupKey{});
            ASSERT_EQ(gs.size(), 1u);
            const Group& g = gs[0];
            const Tolerances tol = tolerances(t);
            EXPECT_NEAR(or_zero(g.mw.mean()), *it.mw_avg, tol.mw);
            EXPECT_NEAR(or_zero(g.mw.rms()), *it.mw_rms, tol.mw);
            EXPECT_NEAR(or_zero(g.ir.mean()), *it.ir_avg, tol.ir);
            EXPECT_NEAR(or_zero(g.ir.rms()), *it.ir_rms, tol.ir);
            EXPECT_EQ(g.left_out, it.rejected);
            ASSERT_TRUE(it.old_rms_error);
            if (apriori) {
                EXPECT_LE(g.rms_norm(), *it.old_rms_error + tol.old_rms);
                std::printf("%s iteration %d: rows give %.5f of OLD RMS ERROR %.5f (a-priori constraints)\n",
                            l.file, b + 1, g.rms_norm(), *it.old_rms_error);
            } else {
                EXPECT_NEAR(g.rms_norm(), *it.old_rms_error, tol.old_rms);
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

} // namespace

namespace {

// groups.fit: iteration 2 of a made-up asymmetric top (3 quantum numbers per state), modelled on the
// program's listings: lines 1, 2 and 7 (uncertainty 0.10) alone, the blend 3+4, line 5 left out, the
// blend 8+9 with its width row 10 (spread 0.01 MHz, width 0.2), the blend 11+12 left out, infrared lines
// 13-15 (-0.0002 cm-1). Record 6 is a bad line, so rows after it are numbered one more. Normalised
// residuals: 0.4, -0.8, 0.4 (blend), 1.0, 0.6 (+ 0.01²/0.2² from the width), 0.5, -1.5, 1.0.
FitTable fixture_table(int iteration) {
    FitStore st;
    EXPECT_TRUE(corpus::scan_file(std::filesystem::path(STATS_FIXTURE_DIR) / "groups.fit", 3, st).ok);
    EXPECT_EQ(st.nblocks, 2);
    return st.tables.at(static_cast<std::size_t>(iteration - 1));
}

// The comments of groups.lin, by record: the blend 3+4 has one in each of two groups.
const std::vector<std::string> comments{
    "lab 1990", "lab 1990", "lab 1990", "survey 2001", "survey 2001", "",    "survey 2001", "", "",
    "",         "",         "",         "FTIR",        "FTIR",        "FTIR"};

struct Expected {
    const char* case_name;
    GroupKey key;
    const char* group;
    int used, left_out, mw_used, ir_used;
    double mw_mean, mw_rms, ir_mean, ir_rms, rms_norm;
    int worst_line;
    std::vector<int> rows;
};

void PrintTo(const Expected& e, std::ostream* os) {
    *os << e.case_name;
}

constexpr double none = NAN;

// Worked out by hand from the rows above (sums over observations; a blend with a width record counts
// 1 + 2). A cell of `none` has no lines of that kind used.
const std::vector<Expected> expected = {
    {"all",
     {Key::all},
     "all",
     10,
     2,
     7,
     3,
     0.13 / 7,
     std::sqrt(0.0133 / 7),
     0.0,
     std::sqrt(1.4e-7 / 3),
     std::sqrt(5.8225 / 10),
     14,
     {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13}},
    {"kind_microwave",
     {Key::kind},
     "microwave",
     7,
     2,
     7,
     0,
     0.13 / 7,
     std::sqrt(0.0133 / 7),
     none,
     none,
     std::sqrt(2.3225 / 7),
     7,
     {0, 1, 2, 3, 4, 5, 6, 7, 9, 10}},
    {"kind_infrared",
     {Key::kind},
     "infrared",
     3,
     0,
     0,
     3,
     none,
     none,
     0.0,
     std::sqrt(1.4e-7 / 3),
     std::sqrt(3.5 / 3),
     14,
     {11, 12, 13}},
    {"unc_005",
     {Key::unc},
     "0.05",
     6,
     2,
     6,
     0,
     0.03 / 6,
     std::sqrt(0.0033 / 6),
     none,
     none,
     std::sqrt(1.3225 / 6),
     2,
     {0, 1, 2, 3, 4, 6, 7, 9, 10}},
    {"unc_01", {Key::unc}, "0.1", 1, 0, 1, 0, 0.1, 0.1, none, none, 1.0, 7, {5}},
    {"unc_infrared",
     {Key::unc},
     "-0.0002",
     3,
     0,
     0,
     3,
     none,
     none,
     0.0,
     std::sqrt(1.4e-7 / 3),
     std::sqrt(3.5 / 3),
     14,
     {11, 12, 13}},
    {"qn_J_3_both_kinds",
     {Key::qn, 1},
     "3",
     2,
     0,
     1,
     1,
     -0.04,
     0.04,
     0.0002,
     0.0002,
     std::sqrt(0.82),
     15,
     {1, 13}},
    {"qn_Kc_3_blend_counted_once",
     {Key::qn, 3},
     "3",
     4,
     0,
     3,
     1,
     0.08 / 3,
     std::sqrt(0.012 / 3),
     0.0002,
     0.0002,
     std::sqrt(0.7),
     7,
     {1, 3, 5, 13}},
    {"qn_Kc_4_other_line_of_blend", {Key::qn, 3}, "4", 1, 0, 1, 0, 0.02, 0.02, none, none, 0.4, 3, {2}},
    {"qn_Kc_7_width_blend_and_left_out_blend",
     {Key::qn, 3},
     "7",
     3,
     1,
     3,
     0,
     0.01,
     std::sqrt(0.0009 / 3),
     none,
     none,
     std::sqrt(0.3625 / 3),
     9,
     {7, 9}},
    {"qn_Kc_6_only_left_out", {Key::qn, 3}, "6", 0, 2, 0, 0, none, none, none, none, none, 0, {4, 10}},
    {"qnbin_J_5_to_9",
     {Key::qnbin, 1, 5},
     "5..9",
     1,
     2,
     1,
     0,
     0.02,
     0.02,
     none,
     none,
     0.4,
     3,
     {2, 3, 4, 9, 10}},
    {"qnbin_J_10_to_14",
     {Key::qnbin, 1, 5},
     "10..14",
     5,
     0,
     3,
     2,
     0.01,
     std::sqrt(0.0009 / 3),
     -0.0001,
     std::sqrt(5e-8),
     std::sqrt(2.8625 / 5),
     14,
     {6, 7, 11, 12}},
    {"comment_blend_in_first",
     {Key::comment},
     "lab 1990",
     3,
     0,
     3,
     0,
     0.0,
     std::sqrt(0.0024 / 3),
     none,
     none,
     std::sqrt(0.96 / 3),
     2,
     {0, 1, 2}},
    {"comment_blend_in_second",
     {Key::comment},
     "survey 2001",
     2,
     1,
     2,
     0,
     0.06,
     std::sqrt(0.0104 / 2),
     none,
     none,
     std::sqrt(1.16 / 2),
     7,
     {3, 4, 5}},
    {"comment_none",
     {Key::comment},
     "",
     3,
     1,
     3,
     0,
     0.01,
     std::sqrt(0.0009 / 3),
     none,
     none,
     std::sqrt(0.3625 / 3),
     8,
     {6, 7, 9, 10}},
};

void expect_near_or_none(double got, double want, const char* what) {
    if (std::isnan(want))
        EXPECT_TRUE(std::isnan(got)) << what << " " << got;
    else
        EXPECT_NEAR(got, want, 1e-9) << what;
}

class GroupsOnFixture : public testing::TestWithParam<Expected> {};

TEST_P(GroupsOnFixture, MatchHandComputedFigures) {
    const Expected& e = GetParam();
    const FitTable t = fixture_table(2);
    const std::vector<Group> gs = group_stats(t, e.key, comments);
    const Group* g = find_group(gs, e.group);
    ASSERT_NE(g, nullptr) << e.group;
    EXPECT_EQ(g->used, e.used);
    EXPECT_EQ(g->left_out, e.left_out);
    EXPECT_EQ(g->mw.used, e.mw_used);
    EXPECT_EQ(g->ir.used, e.ir_used);
    expect_near_or_none(g->mw.mean(), e.mw_mean, "mw mean");
    expect_near_or_none(g->mw.rms(), e.mw_rms, "mw rms");
    expect_near_or_none(g->ir.mean(), e.ir_mean, "ir mean");
    expect_near_or_none(g->ir.rms(), e.ir_rms, "ir rms");
    expect_near_or_none(g->rms_norm(), e.rms_norm, "rms norm");
    // One kind: its own figures; both: none, since MHz and cm-1 do not add.
    expect_near_or_none(g->mean(), e.ir_used == 0 ? e.mw_mean : e.mw_used == 0 ? e.ir_mean : none, "mean");
    EXPECT_EQ(g->worst_line, e.worst_line);
    EXPECT_EQ(g->rows, e.rows);
}

INSTANTIATE_TEST_SUITE_P(Keys, GroupsOnFixture, testing::ValuesIn(expected),
                         [](const testing::TestParamInfo<Expected>& i) {
                             return std::string(i.param.case_name);
                         });

// The groups come in the order of their values, microwave uncertainties before infrared ones, and
// comments in the order they first appear; the width row is in none of them.
TEST(GroupsOnFixture, OrderAndRanges) {
    const FitTable t = fixture_table(2);
    const auto names = [&](const GroupKey& k) {
        std::vector<std::string> n;
        for (const Group& g : group_stats(t, k, comments)) n.push_back(g.name);
        return n;
    };
    EXPECT_EQ(names({Key::unc}), (std::vector<std::string>{"0.05", "0.1", "-0.0002"}));
    EXPECT_EQ(names({Key::kind}), (std::vector<std::string>{"microwave", "infrared"}));
    EXPECT_EQ(names({Key::qn, 1}),
              (std::vector<std::string>{"2", "3", "4", "5", "7", "8", "10", "12", "13"}));
    EXPECT_EQ(names({Key::qnbin, 1, 5}), (std::vector<std::string>{"0..4", "5..9", "10..14"}));
    EXPECT_EQ(names({Key::comment}), (std::vector<std::string>{"lab 1990", "survey 2001", "", "FTIR"}));
    const Group all = group_stats(t, {})[0];
    EXPECT_EQ(all.qn_min, (std::vector<int>{2, 0, 2}));
    EXPECT_EQ(all.qn_max, (std::vector<int>{13, 3, 12}));
    ASSERT_TRUE(all.has_mhz && all.has_cm);
    EXPECT_EQ(all.mhz_min, 100000.0);
    EXPECT_EQ(all.mhz_max, 140000.0);
    EXPECT_EQ(all.cm_min, 40.0);
    EXPECT_EQ(all.cm_max, 42.0);
    // No quantum number beyond the table's three per state.
    EXPECT_TRUE(group_stats(t, {Key::qn, 4}).empty());
    EXPECT_TRUE(group_stats(t, {Key::qnbin, 4, 2}).empty());
    // Without comments every line is in the group "".
    EXPECT_EQ(group_stats(t, {Key::comment}).size(), 1u);
}

// The fixture's own printed figures are the program's counting, as for the real listings.
TEST(GroupsOnFixture, AllLinesGiveTheFixturesPrintedFigures) {
    FitStore st;
    ASSERT_TRUE(corpus::scan_file(std::filesystem::path(STATS_FIXTURE_DIR) / "groups.fit", 3, st).ok);
    for (int b = 0; b < st.nblocks; ++b) {
        const Group g = group_stats(st.tables[static_cast<std::size_t>(b)], {})[0];
        const IterationInfo& it = st.iterations[static_cast<std::size_t>(b)];
        EXPECT_NEAR(g.mw.mean(), *it.mw_avg, 5e-7);
        EXPECT_NEAR(g.mw.rms(), *it.mw_rms, 5e-7);
        EXPECT_NEAR(g.ir.rms(), *it.ir_rms, 5e-6);
        EXPECT_NEAR(g.rms_norm(), *it.old_rms_error, 5e-6);
        EXPECT_EQ(g.left_out, it.rejected);
    }
}

TEST(GroupKeys, ParseAndNameBack) {
    struct Case {
        const char* text;
        bool ok;
    };
    for (const Case& c :
         {Case{"all", true}, Case{"kind", true}, Case{"unc", true}, Case{"comment", true}, Case{"qn:2", true},
          Case{"qnbin:1:10", true}, Case{"qn:0", false}, Case{"qn:", false}, Case{"qn:x", false},
          Case{"qnbin:1", false}, Case{"qnbin:1:0", false}, Case{"qnbin:1:2:3", false}, Case{"J", false},
          Case{"", false}}) {
        std::string why;
        const std::optional<GroupKey> k = parse_key(c.text, why);
        EXPECT_EQ(k.has_value(), c.ok) << c.text;
        if (k)
            EXPECT_EQ(key_text(*k), c.text);
        else
            EXPECT_FALSE(why.empty()) << c.text;
    }
}

// The comments of a line list: after the quantum numbers and up to three numbers, without the '/'.
TEST(LinComments, ReadFromTheFixture) {
    std::string why;
    const auto c = read_lin_comments(std::string(STATS_FIXTURE_DIR) + "/groups.lin", 3, why);
    ASSERT_TRUE(c) << why;
    EXPECT_EQ(*c, comments);
    EXPECT_FALSE(read_lin_comments(std::string(STATS_FIXTURE_DIR) + "/absent.lin", 3, why));
    EXPECT_FALSE(why.empty());
}

// The cells other views and reports take: the header and one row per group, numbers exact.
TEST(GroupTable, CellsFollowTheHeader) {
    const FitTable t = fixture_table(2);
    const std::vector<Group> gs = group_stats(t, {Key::kind});
    const std::vector<std::string> head = table_header(3);
    const auto cells = table_cells(gs, 3);
    ASSERT_EQ(cells.size(), 2u);
    for (const auto& row : cells) EXPECT_EQ(row.size(), head.size());
    EXPECT_EQ(head[0], "group");
    EXPECT_EQ(head.back(), "up3_max");
    EXPECT_EQ(cells[1][0], "infrared");
    EXPECT_EQ(cells[1][1], "3");
    EXPECT_NEAR(std::stod(cells[1][3]), 0.0, 1e-15); // mean of +0.0001, -0.0003, +0.0002
    EXPECT_EQ(cells[1][6], "14");
    EXPECT_EQ(cells[1][13], ""); // no microwave frequencies
    EXPECT_EQ(cells[1][15], "40");
}

} // namespace
