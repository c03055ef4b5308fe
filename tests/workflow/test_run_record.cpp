// SPDX-License-Identifier: GPL-3.0-or-later
// The record of a run in NAME.runs/: run.txt's text, the run folders' names, files written whole.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <stdlib.h>
#include <sys/stat.h>

#include "run_record.h"

namespace {
namespace fs = std::filesystem;
using run_record::Clock;

// 2026-12-19 08:53:01 UTC.
const Clock::time_point sample = Clock::from_time_t(1797670381);

// mkdtemp overwrites the six X's inside the string's own buffer, so pattern must be a writable
// string and holds the real folder name afterwards. On failure the result is an empty path, which
// the tests check before they write below it.
fs::path fresh_dir() {
    std::string pattern = (fs::temp_directory_path() / "fitlens-record-XXXXXX").string();
    return mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}

// Binary mode compares line ends byte for byte. A file that can't be opened reads as an empty
// string, so a comparison with non-empty text fails instead of throwing.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The unnamed stream is closed at the end of the statement, so the next call already finds the
// whole text in the file.
void write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

TEST(RunRecord, StampsAreUtc) {
    EXPECT_EQ(run_record::folder_stamp(sample), "20261219-085301");
    EXPECT_EQ(run_record::iso_utc(sample), "2026-12-19T08:53:01Z");
    EXPECT_EQ(run_record::runs_folder("/data/fits", "csf"), fs::path("/data/fits/csf.runs"));
}

TEST(RunRecord, RunTextHasOneKeyPerLineInItsOrder) {
    // Seconds are rounded to three decimals: 0.4123 gives 0.412 and 61.5 gives 61.500. Within a
    // value each line break character becomes one space, so "\r\n" leaves two; otherwise the rest
    // of the value would stand on a line without a key.
    struct Case {
        const char* name;
        run_record::RunInfo info;
        const char* text;
    } cases[] = {
        {"a run that ended",
         {sample, 0.4123, "0", "/usr/bin/spfit", {}},
         "started: 2026-12-19T08:53:01Z\nseconds: 0.412\nstatus: 0\nprogram: /usr/bin/spfit\n"},
        {"with the changes saved before it",
         {sample, 61.5, "cancelled", "spfit", {"line 3 removed", "line 5: uncertainty 0.05"}},
         "started: 2026-12-19T08:53:01Z\nseconds: 61.500\nstatus: cancelled\nprogram: spfit\n"
         "change: line 3 removed\nchange: line 5: uncertainty 0.05\n"},
        {"a value with a line break stays one line",
         {sample, 0, "failed to start", "/opt/my\nfitter", {"two\r\nlines"}},
         "started: 2026-12-19T08:53:01Z\nseconds: 0.000\nstatus: failed to start\nprogram: /opt/my fitter\n"
         "change: two  lines\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run_record::run_text(c.info), c.text) << c.name;
}

TEST(RunRecord, RunsOfTheSameSecondGetFoldersOfTheirOwn) {
    const fs::path dir = fresh_dir();
    ASSERT_FALSE(dir.empty());
    const fs::path runs = dir / "csf.runs";
    std::string why;
    // The order counts: each call creates its folder, so the next call with the same time finds
    // the name taken and goes on to -2, then -3.
    EXPECT_EQ(run_record::make_run_folder(runs, sample, &why), runs / "20261219-085301") << why;
    EXPECT_EQ(run_record::make_run_folder(runs, sample, &why), runs / "20261219-085301-2") << why;
    EXPECT_EQ(run_record::make_run_folder(runs, sample, &why), runs / "20261219-085301-3") << why;
    fs::remove_all(dir);
}

TEST(RunRecord, BeginCopiesTheInputsAndEndTheOutputsAndRunText) {
    const fs::path dir = fresh_dir();
    ASSERT_FALSE(dir.empty());
    write(dir / "csf.par", "par\n");
    write(dir / "csf.lin", "lin\n");
    std::string why;
    const fs::path run = run_record::begin_run(dir, "csf", sample, &why);
    ASSERT_FALSE(run.empty()) << why;
    EXPECT_EQ(read(run / "csf.par"), "par\n");
    EXPECT_EQ(read(run / "csf.lin"), "lin\n");
    // Written after begin_run, as a fitting program would, so its copy in the run folder can only
    // come from end_run.
    write(dir / "csf.fit", "fit\n");
    const run_record::RunInfo info{sample, 1, "0", "spfit", {}};
    // An empty string means success; otherwise the string is the reason, which the failed check
    // prints.
    EXPECT_EQ(run_record::end_run(run, dir, {"csf.fit"}, info), "");
    EXPECT_EQ(read(run / "csf.fit"), "fit\n");
    EXPECT_FALSE(fs::exists(run / "csf.var")) << "only what the run wrote";
    EXPECT_EQ(read(run / "run.txt"), run_record::run_text(info));
    // Nothing else: no temporary file is left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(run)) ++files;
    // The four are csf.par and csf.lin from begin_run, csf.fit and run.txt from end_run.
    EXPECT_EQ(files, 4);
    fs::remove_all(dir);
}

TEST(RunRecord, AMissingInputLeavesNoRunFolderAndSaysWhichFile) {
    const fs::path dir = fresh_dir();
    ASSERT_FALSE(dir.empty());
    write(dir / "csf.par", "par\n");
    std::string why;
    // csf.par is there and csf.lin is not, so the failure comes with one input that could already
    // have been copied.
    EXPECT_TRUE(run_record::begin_run(dir, "csf", sample, &why).empty());
    EXPECT_NE(why.find((dir / "csf.lin").string()), std::string::npos) << why;
    // The runs folder itself has to remain: is_empty throws for a path that does not exist.
    EXPECT_TRUE(fs::is_empty(dir / "csf.runs"));
    fs::remove_all(dir);
}

TEST(RunRecord, WriteWholeReplacesAFileAndFailsWithTheReason) {
    const fs::path dir = fresh_dir();
    ASSERT_FALSE(dir.empty());
    write(dir / "run.txt", "old\n");
    EXPECT_EQ(run_record::write_whole(dir / "run.txt", "new\n"), "");
    EXPECT_EQ(read(dir / "run.txt"), "new\n");
    // The folder "gone" is never created, so the write has nowhere to go and the system's own
    // error text must reach the caller.
    const std::string failed = run_record::write_whole(dir / "gone" / "run.txt", "x");
    EXPECT_NE(failed.find("No such file or directory"), std::string::npos) << failed;
    fs::remove_all(dir);
}

} // namespace
