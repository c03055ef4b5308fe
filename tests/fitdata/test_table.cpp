// SPDX-License-Identifier: GPL-3.0-or-later
// fitlens-table as a whole process: what it prints, its refusals and its exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child.h"
#include "listing.h"

namespace fs = std::filesystem;

namespace {

const std::string table = FITLENS_TABLE;
const std::string fixtures = FITDATA_FIXTURES;

// A folder of its own for each test, removed at the end.
class Table : public testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::path(testing::TempDir()) / ("fitlens-table-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

std::size_t lines_in(const std::string& s) {
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
}

TEST_F(Table, PrintsTheCsvOfAListing) {
    child::Outcome r = child::run({table, "--nqn", "3", fixtures + "/small.fit"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(lines_in(r.out), 11u) << r.out;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "iteration,row,up1,up2,up3,lo1,lo2,lo3,exp_freq,calc_freq,"
                                                 "diff,exp_err,layout,excluded,est_err,own_calc,"
                                                 "own_diff,wt,line");
    EXPECT_NE(r.out.find("\n2,3,7,2,6,6,2,5,1012345.678,1012345.70925,-0.03125,0.1,long"), std::string::npos)
        << r.out;
}

// The last column is the line's own number, which parts from the row's position after a record the fit
// skipped; the rows of a rejected blend all read as excluded.
TEST_F(Table, TheLastColumnIsTheLinesOwnNumber) {
    child::Outcome r = child::run({table, "--nqn", "3", fixtures + "/skipped_blend.fit"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> rows;
    for (std::size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
        rows.push_back(r.out.substr(at, nl - at));
    ASSERT_EQ(rows.size(), 1u + 2 * 12) << r.out;
    EXPECT_TRUE(rows[0].ends_with(",wt,line")) << rows[0];
    // iteration, row, then the last three columns (own_diff, wt, line) and the excluded flag.
    struct Want {
        int row, line, excluded;
    };
    for (const Want w : {Want{2, 2, 0}, Want{3, 4, 0}, Want{6, 7, 1}, Want{7, 8, 1}, Want{8, 9, 1},
                         Want{9, 10, 0}, Want{11, 12, 1}, Want{12, 13, 0}}) {
        const std::string& row = rows[static_cast<std::size_t>(w.row)];
        SCOPED_TRACE(row);
        EXPECT_TRUE(row.starts_with("1," + std::to_string(w.row) + ","));
        EXPECT_TRUE(row.ends_with("," + std::to_string(w.line)));
        // excluded is the 14th column.
        std::size_t at = 0;
        for (int k = 0; k < 13; ++k) at = row.find(',', at) + 1;
        EXPECT_EQ(row.substr(at, row.find(',', at) - at), std::to_string(w.excluded));
    }
}

// A listing cut after an RMS line: read, said incomplete on stderr, exit status 0, and the missing RMS
// error empty in the summary as in the iteration's figures.
TEST_F(Table, AnIncompleteListingIsSaidOnStderr) {
    const std::string whole = child::slurp(fixtures + "/small.fit");
    const std::string cut = (dir / "cut.fit").string();
    {
        std::ofstream out(cut, std::ios::binary);
        const std::string rms2 = " MICROWAVE RMS =        0.031250 MHz, IR RMS =        0.00000\n";
        out << whole.substr(0, whole.find(rms2) + rms2.size());
    }
    child::Outcome r = child::run({table, "--nqn", "3", "--summary", cut});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "fitlens-table: " + cut + ": the listing is incomplete (cut, or still being written)\n");
    EXPECT_NE(r.out.find("\n2,5,0.03125,\n"), std::string::npos) << r.out;
    child::Outcome it = child::run({table, "--nqn", "3", "--iterations", cut});
    EXPECT_EQ(it.code, 0) << it.err;
    EXPECT_NE(it.out.find("\n2,5,1,0,"), std::string::npos) << it.out;
    EXPECT_NE(it.out.find(",0.03125,0,,\n"), std::string::npos) << it.out;
}

// --help prints the whole usage, every option with what it does, on stdout; bad usage prints it on stderr.
TEST_F(Table, HelpPrintsTheWholeUsageAndExitsZero) {
    child::Outcome help = child::run({table, "--help"});
    EXPECT_EQ(help.code, 0) << help.err;
    EXPECT_EQ(help.err, "");
    for (const char* option : {"--nqn N", "--summary", "--params", "--iterations", "--correlations",
                               "--guess-nqn", "--help", "Exit status"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option << " is not in:\n" << help.out;
    child::Outcome bad = child::run({table, "--bogus"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, help.out);
}

// What cannot be read is refused with one line on stderr naming the file and the reason, nothing on
// stdout and exit status 1; nothing that is not a regular file is opened (a FIFO would block).
struct Refusal {
    const char* name;
    const char* phrase;
};

class TableRefuses : public Table, public testing::WithParamInterface<Refusal> {};

TEST_P(TableRefuses, WithOneLineAndStatusOne) {
    const Refusal& c = GetParam();
    std::string path;
    std::string kind = c.name;
    if (kind == "directory") {
        path = dir.string();
    } else if (kind == "fifo") {
        path = (dir / "listing.fit").string();
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else if (kind == "device") {
        path = "/dev/zero";
    } else if (kind == "missing") {
        path = (dir / "no_such.fit").string();
    } else if (kind == "not_a_listing") {
        path = (dir / "notes.fit").string();
        std::ofstream(path) << "just some notes\nLINES REQUESTED = 3 and more\n";
    }
    child::Outcome r = child::run({table, "--nqn", "3", path});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(lines_in(r.err), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("fitlens-table: " + path + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.phrase), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, TableRefuses,
    testing::Values(Refusal{"directory", "it is a directory, not a regular file"},
                    Refusal{"fifo", "it is a FIFO (named pipe), not a regular file"},
                    Refusal{"device", "it is a device, not a regular file"},
                    Refusal{"missing", "cannot open it: No such file or directory"},
                    Refusal{"not_a_listing",
                            "no \"LINES REQUESTED=\" line: its header says \"LINES REQUESTED =\""}),
    [](const testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// A write that fails is not success: the reason goes to stderr and the status is 1.
TEST_F(Table, AFullDiskIsAWriteError) {
    for (const char* mode : {"--summary", "--nqn"}) {
        std::vector<std::string> args = {table, "--nqn", "3", fixtures + "/small.fit"};
        if (std::string(mode) == "--summary") args.insert(args.begin() + 1, "--summary");
        child::Outcome r = child::run(args, "/dev/full");
        EXPECT_EQ(r.code, 1) << mode;
        EXPECT_EQ(r.err, "fitlens-table: write error: No space left on device\n") << mode;
    }
}

// Two million rows of 100 quantum numbers need gigabytes; under a limit of 256 MB the listing is
// refused for memory instead of the process aborting.
TEST_F(Table, RunningOutOfMemoryIsARefusal) {
    if (child::under_asan) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
    std::string path = (dir / "huge.fit").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << listing::out_of_memory_listing();
    }
    child::Outcome r = child::run({table, "--nqn", "100", "--summary", path}, "", 256u << 20);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "fitlens-table: " + path + ": not enough memory to read it\n");
    // Without the limit the same listing is read.
    child::Outcome ok = child::run({table, "--nqn", "2", "--summary", path});
    EXPECT_EQ(ok.code, 0) << ok.err;
    EXPECT_NE(ok.out.find("\n1,2000000,0.5,2\n"), std::string::npos) << ok.out;
}

// --guess-nqn prints the count the rows fit, as one integer, and needs no --nqn.
TEST_F(Table, GuessNqnPrintsTheCountTheRowsFit) {
    for (int n : {1, 2, 6, 8}) {
        std::vector<int> qn;
        for (int k = 0; k < 2 * n; ++k) qn.push_back(k % 4 == 3 ? -k : k + 1);
        listing::Row first{1, qn, 23456.789, 23456.779, 0.01};
        listing::Row second{2, qn, 45678.123, 45678.113, 0.01, 0.05, true, 45678.113, 0.01};
        const std::string path = (dir / ("n" + std::to_string(n) + ".fit")).string();
        std::ofstream(path) << listing::join({"MADEUP", listing::header(2, 3, 1), listing::marker(),
                                              listing::row(first), listing::excluded(), listing::row(second),
                                              listing::rms_line(0.5), listing::sigma_line(1, 2.0, 1.0)});
        child::Outcome r = child::run({table, "--guess-nqn", path});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, std::to_string(n) + "\n");
    }
    child::Outcome r = child::run({table, "--guess-nqn", fixtures + "/small.fit"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "3\n");
}

// When the rows do not tell, one line on stderr says why, nothing goes to stdout, and the status is 1.
TEST_F(Table, GuessNqnThatCannotTellSaysWhy) {
    struct Case {
        std::string path, phrase;
    };
    for (const Case& c :
         {Case{fixtures + "/layout_1998.fit", "the row \"1:\" (line 4 of the file) fits no count"},
          Case{dir.string(), "it is a directory, not a regular file"}}) {
        child::Outcome r = child::run({table, "--guess-nqn", c.path});
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(lines_in(r.err), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("fitlens-table: " + c.path + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.phrase), std::string::npos) << r.err;
    }
}

TEST_F(Table, GuessNqnIsAnOutputOfItsOwn) {
    const std::string f = fixtures + "/small.fit";
    for (const std::vector<std::string>& args : {std::vector<std::string>{table, "--guess-nqn"},
                                                 {table, "--guess-nqn", "--nqn", "3", f},
                                                 {table, "--guess-nqn", "--summary", f}}) {
        child::Outcome r = child::run(args);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("fitlens-table --guess-nqn FILE"), std::string::npos) << r.err;
    }
}

} // namespace
