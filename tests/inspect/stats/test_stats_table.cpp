// SPDX-License-Identifier: GPL-3.0-or-later
// fitlens-table --stats --by KEY as a whole process, on the groups fixture.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"

namespace fs = std::filesystem;

namespace {

// Runs the table program as a child process for one key at a time and checks its exit code,
// standard output and standard error. The output is split into rows of fields, and chosen rows are
// looked up by iteration and group and compared with figures worked out by hand. Keys that cannot
// be used are tested apart: there the output must stay empty and the message must name what was
// wrong.
const std::string table = FITLENS_TABLE;
const std::string fixture = std::string(STATS_FIXTURE_DIR) + "/groups.fit";

// Splits one CSV line. A quote only switches the quoted state and is dropped, so a doubled quote
// inside a field would vanish too. For example, 2,"a,b", gives three fields: 2, then a,b with its
// comma kept, then an empty one.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> f;
    std::string cur;
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted) {
            f.push_back(cur);
            cur.clear();
        } else
            cur += c;
    }
    // The last field has no comma after it, so it is added here even when empty; n separating
    // commas thus give n + 1 fields.
    f.push_back(cur);
    return f;
}

// Splits at every newline, even one inside quotes, so this suits only output whose fields hold
// none. The newline that ends the output adds no row.
std::vector<std::vector<std::string>> rows_of(const std::string& out) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) rows.push_back(fields(line));
    return rows;
}

struct Row {
    const char* iteration;
    const char* group;
    const char* used;
    const char* left_out;
    // Compared as numbers within a tolerance, while the other members must match the printed text
    // exactly.
    double mean, rms_norm; // NaN: the field is empty
    const char* worst_line;
};

struct Case {
    const char* key;
    // Checked through the total number of rows, because the expected rows below are only a
    // selection of the groups.
    std::size_t groups; // per iteration
    std::vector<Row> rows;
};

// Hand-worked figures of groups.fit (see test_statistics.cpp); iteration 1 differs from 2 in line 1
// alone, whose residual is 0.07 there (normalised 1.4) instead of 0.02.
const std::vector<Case> cases = {
    {"all",
     1,
     {{"1", "all", "10", "2", NAN, std::sqrt(7.6225 / 10), "14"},
      {"2", "all", "10", "2", NAN, std::sqrt(5.8225 / 10), "14"}}},
    {"kind",
     2,
     {{"1", "microwave", "7", "2", 0.18 / 7, std::sqrt(4.1225 / 7), "1"},
      {"2", "infrared", "3", "0", 0.0, std::sqrt(3.5 / 3), "14"}}},
    {"unc",
     3,
     {{"2", "0.1", "1", "0", 0.1, 1.0, "7"}, {"2", "-0.0002", "3", "0", 0.0, std::sqrt(3.5 / 3), "14"}}},
    {"qn:3", 7, {{"2", "7", "3", "1", 0.01, std::sqrt(0.3625 / 3), "9"}, {"2", "6", "0", "2", NAN, NAN, ""}}},
    {"qnbin:1:5", 3, {{"2", "5..9", "1", "2", 0.02, 0.4, "3"}}},
    {"comment",
     4,
     {{"2", "survey 2001", "2", "1", 0.06, std::sqrt(1.16 / 2), "7"},
      {"2", "", "3", "1", 0.01, std::sqrt(0.3625 / 3), "8"}}},
};

class StatsTable : public testing::TestWithParam<Case> {};

// GoogleTest finds this overload by argument-dependent lookup and shows the key in its messages
// instead of the raw bytes of the Case.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.key;
}

TEST_P(StatsTable, PrintsEachIterationsGroups) {
    const Case& c = GetParam();
    const child::Outcome r = child::run({table, "--nqn", "3", "--stats", "--by", c.key, fixture});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto rows = rows_of(r.out);
    // One header and the groups of two iterations: qn:3 has 7 groups, so 1 + 2 * 7 = 15 rows. It
    // is an ASSERT because rows[0] is read next.
    ASSERT_EQ(rows.size(), 1 + 2 * c.groups) << r.out;
    const std::vector<std::string> head(rows[0].begin(), rows[0].begin() + 8);
    EXPECT_EQ(head, (std::vector<std::string>{"iteration", "group", "used", "left_out", "mean", "rms",
                                              "rms_norm", "worst_line"}));
    EXPECT_EQ(rows[0].back(), "up3_max");
    // Empty fields must still be written, or the later columns would shift.
    for (const auto& row : rows) EXPECT_EQ(row.size(), rows[0].size());
    for (const Row& want : c.rows) {
        SCOPED_TRACE(std::string(want.iteration) + " " + want.group);
        const std::vector<std::string>* got = nullptr;
        for (const auto& row : rows)
            if (row[0] == want.iteration && row[1] == want.group) got = &row;
        // Stops here when no row matched, since got is dereferenced below.
        ASSERT_NE(got, nullptr) << r.out;
        EXPECT_EQ((*got)[2], want.used);
        EXPECT_EQ((*got)[3], want.left_out);
        // Pairs each figure with its column: 4 is mean and 6 is rms_norm.
        for (const auto& [at, v] : {std::pair{4, want.mean}, std::pair{6, want.rms_norm}}) {
            const std::string& f = (*got)[static_cast<std::size_t>(at)];
            // NaN equals nothing, itself included, so it needs its own branch; the program must
            // leave the field empty, not print nan.
            if (std::isnan(v))
                EXPECT_EQ(f, "");
            else
                EXPECT_NEAR(std::stod(f), v, 1e-12) << f;
        }
        EXPECT_EQ((*got)[7], want.worst_line);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, StatsTable, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& i) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so qnbin:1:5 becomes qnbin_1_5.
                             std::string n = i.param.key;
                             for (char& ch : n)
                                 if (ch == ':') ch = '_';
                             return n;
                         });

// A key it does not know: a message naming the keys it knows, exit status 2 and nothing printed.
TEST(StatsTableRefusals, BadKey) {
    // In turn: an unknown word, a position below 1, a missing width and a width of 0.
    for (const char* key : {"J", "qn:0", "qnbin:1", "qnbin:2:0"}) {
        const child::Outcome r = child::run({table, "--nqn", "3", "--stats", "--by", key, fixture});
        EXPECT_EQ(r.code, 2) << key;
        EXPECT_EQ(r.out, "") << key;
        EXPECT_NE(r.err.find(std::string("--by ") + key), std::string::npos) << r.err;
    }
    const child::Outcome j = child::run({table, "--nqn", "3", "--stats", "--by", "J", fixture});
    EXPECT_NE(j.err.find("qnbin:POS:WIDTH"), std::string::npos) << j.err;
    // A quantum number the listing does not have.
    const child::Outcome beyond = child::run({table, "--nqn", "3", "--stats", "--by", "qn:4", fixture});
    // The key is well formed and fails only against the 3 quantum numbers given by --nqn, yet the
    // status is the same as for a malformed key.
    EXPECT_EQ(beyond.code, 2);
    EXPECT_EQ(beyond.out, "");
    EXPECT_NE(beyond.err.find("3 quantum numbers per state"), std::string::npos) << beyond.err;
    // --by belongs to --stats.
    EXPECT_EQ(child::run({table, "--nqn", "3", "--by", "all", fixture}).code, 2);
}

// --by comment without a line list beside the listing: refused, naming the file it looked for.
TEST(StatsTableRefusals, CommentWithoutLineList) {
    // The process id keeps test processes running at once out of each other's folder.
    const fs::path dir = fs::path(testing::TempDir()) / ("stats-table-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Only the listing is copied, so the new folder holds no groups.lin.
    fs::copy_file(fixture, dir / "groups.fit");
    const child::Outcome r =
        child::run({table, "--nqn", "3", "--stats", "--by", "comment", (dir / "groups.fit").string()});
    // A missing line list gives status 1, unlike the 2 of a bad key.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find((dir / "groups.lin").string()), std::string::npos) << r.err;
    // The other keys need no line list.
    EXPECT_EQ(child::run({table, "--nqn", "3", "--stats", (dir / "groups.fit").string()}).code, 0);
    fs::remove_all(dir);
}

} // namespace
