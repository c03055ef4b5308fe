// SPDX-License-Identifier: GPL-3.0-or-later
// Writing NAME.runs/: the run folders, their copies and run.txt, each file whole before it is seen.
#include "run_record.h"

#include "report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>

namespace run_record {
namespace fs = std::filesystem;

namespace {

// Builds the on-disk record of a run in two halves: begin_run claims a new folder and copies the
// inputs into it, and end_run later adds the outputs and then run.txt. Both go through copy_whole
// and write_whole, which report failure as text, an empty string meaning success. Nothing is
// remembered between the two calls, so the caller must hold on to the folder begin_run returned
// and pass it to end_run.
std::tm utc(Clock::time_point t) {
    const std::time_t s = Clock::to_time_t(t);
    std::tm out{};
    gmtime_r(&s, &out);
    return out;
}

// The longest text made here, the ISO time, has 20 characters. strftime returns 0 for a text that
// does not fit the buffer, which would give an empty string.
std::string formatted(Clock::time_point t, const char* format) {
    const std::tm tm = utc(t);
    char buf[64];
    const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

// Replaces each character on its own, so "\r\n" becomes two spaces and the length stays the same.
std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

std::string reason_of(int error) {
    return std::strerror(error);
}

} // namespace

fs::path runs_folder(const fs::path& folder, const std::string& name) {
    return folder / (name + ".runs");
}

std::string folder_stamp(Clock::time_point t) {
    return formatted(t, "%Y%m%d-%H%M%S");
}

std::string iso_utc(Clock::time_point t) {
    return formatted(t, "%Y-%m-%dT%H:%M:%SZ");
}

std::string run_text(const RunInfo& info) {
    char seconds[32];
    // A negative time is written as 0.000; 0.4123 becomes 0.412.
    std::snprintf(seconds, sizeof seconds, "%.3f", info.seconds < 0 ? 0.0 : info.seconds);
    std::string out = "started: " + iso_utc(info.started) + "\n";
    out += std::string("seconds: ") + seconds + "\n";
    out += "status: " + one_line(info.status) + "\n";
    out += "program: " + one_line(info.program) + "\n";
    for (const std::string& change : info.changes) out += "change: " + one_line(change) + "\n";
    return out;
}

fs::path make_run_folder(const fs::path& runs, Clock::time_point started, std::string* why) {
    std::error_code ec;
    fs::create_directories(runs, ec);
    if (ec) {
        if (why) *why = "cannot make " + runs.string() + ": " + ec.message();
        return {};
    }
    const std::string stamp = folder_stamp(started);
    // mkdir is the one step that both checks and takes a name: two runs of one second get two folders.
    for (int n = 1; n < 1000; ++n) {
        const fs::path run = runs / (n == 1 ? stamp : stamp + "-" + std::to_string(n));
        if (::mkdir(run.c_str(), 0755) == 0) return run;
        // Only a name already taken moves on to the next number. Another error, such as a missing
        // permission, would meet every number alike, so it ends the search at once.
        if (errno != EEXIST) {
            if (why) *why = "cannot make " + run.string() + ": " + reason_of(errno);
            return {};
        }
    }
    if (why) *why = "too many runs started at " + stamp + " in " + runs.string();
    return {};
}

std::string write_whole(const fs::path& to, const std::string& bytes) {
    const std::string failed = inspect::write_whole_text(to.string(), bytes);
    return failed.empty() ? failed : "cannot write " + to.string() + ": " + failed;
}

std::string copy_whole(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return "cannot read " + from.string() + ": " + reason_of(errno ? errno : ENOENT);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end of the file does not set bad(), a read error does: a copy cut short is
    // reported instead of written as if whole.
    if (in.bad()) return "cannot read " + from.string();
    return write_whole(to, bytes);
}

fs::path begin_run(const fs::path& folder, const std::string& name, Clock::time_point started,
                   std::string* why) {
    const fs::path run = make_run_folder(runs_folder(folder, name), started, why);
    if (run.empty()) return {};
    for (const char* ext : {".par", ".lin"}) {
        const std::string failed = copy_whole(folder / (name + ext), run / (name + ext));
        if (!failed.empty()) {
            if (why) *why = failed;
            // The error code overload keeps a failed clean-up from throwing, and `why` still holds
            // the copy's reason.
            std::error_code ec;
            fs::remove_all(run, ec);
            return {};
        }
    }
    return run;
}

std::string end_run(const fs::path& run, const fs::path& folder, const std::vector<std::string>& outputs,
                    const RunInfo& info) {
    std::string failures;
    for (const std::string& file : outputs) {
        const std::string failed = copy_whole(folder / file, run / file);
        if (!failed.empty()) failures += failed + "\n";
    }
    // Written even when an output could not be copied, so the run's status and changes are still
    // recorded.
    const std::string failed = write_whole(run / "run.txt", run_text(info));
    if (!failed.empty()) failures += failed + "\n";
    if (!failures.empty()) failures.pop_back();
    return failures;
}

} // namespace run_record
