// SPDX-License-Identifier: GPL-3.0-or-later
// fitlens-table as a whole process: what it prints, its refusals and its exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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
                                                 "own_diff,wt");
    EXPECT_NE(r.out.find("\n2,3,7,2,6,6,2,5,1012345.678,1012345.70925,-0.03125,0.1,long"), std::string::npos)
        << r.out;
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

} // namespace
