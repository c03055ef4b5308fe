// SPDX-License-Identifier: GPL-3.0-or-later
// The record of each fit run from fitlens, kept beside its listing in NAME.runs/, without Qt.
//
// A run of NAME in folder F is kept in F/NAME.runs/<YYYYMMDD-HHMMSS>[-2,-3...]/ (its start, UTC):
//   NAME.par, NAME.lin  the inputs the run read, copied before it starts;
//   NAME.fit, NAME.var  what it wrote, copied after it ends (each only when the run rewrote it);
//   run.txt             UTF-8 "key: value" lines, written last:
//                         started: 2026-12-19T08:53:01Z   (ISO 8601, UTC)
//                         seconds: 0.412                  (elapsed)
//                         status: 0                       (exit code, or "failed to start", "cancelled",
//                                                          "outside" for a run not started from fitlens)
//                         program: /usr/local/bin/spfit   (the program run)
//                         change: <text>                  (zero or more: the line-list changes saved
//                                                          just before the run)
// Every file appears whole: it is written under a temporary name in the same folder and renamed.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace run_record {

using Clock = std::chrono::system_clock;

// The status words of run.txt besides an exit code.
inline constexpr const char* failed_to_start = "failed to start";
inline constexpr const char* cancelled = "cancelled";
inline constexpr const char* outside = "outside";

// What run.txt says of one run.
struct RunInfo {
    Clock::time_point started;
    double seconds = 0;
    std::string status; // an exit code as text, or one of the words above
    std::string program;
    std::vector<std::string> changes;
};

// NAME.runs beside the listing: `folder`/NAME.runs.
std::filesystem::path runs_folder(const std::filesystem::path& folder, const std::string& name);

// "20261219-085301" and "2026-12-19T08:53:01Z" for a time, in UTC.
std::string folder_stamp(Clock::time_point t);
std::string iso_utc(Clock::time_point t);

// The text of run.txt. Line breaks inside a value become spaces: one value is one line.
std::string run_text(const RunInfo& info);

// Makes the folder of a run begun at `started` under `runs` (made when missing): the stamp, or the
// stamp with -2, -3... when a run of the same second is kept there already. Empty on failure, with the
// reason in `why`.
std::filesystem::path make_run_folder(const std::filesystem::path& runs, Clock::time_point started,
                                      std::string* why);

// Writes `bytes` to `to` through a temporary file in the same folder, flushed to disk and renamed over
// `to`: a reader sees the old file or the whole new one. Empty on success, else the reason.
std::string write_whole(const std::filesystem::path& to, const std::string& bytes);

// Copies `from` to `to` the same way. Empty on success, else the reason (naming the file that failed).
std::string copy_whole(const std::filesystem::path& from, const std::filesystem::path& to);

// Starts the record of a run of NAME in `folder`: makes its run folder and copies NAME.par and NAME.lin
// into it. The run folder, or empty with the reason in `why` (a half-made folder is removed).
std::filesystem::path begin_run(const std::filesystem::path& folder, const std::string& name,
                                Clock::time_point started, std::string* why);

// Ends the record in `run`: copies `outputs` (the files of `folder` the run wrote, such as "NAME.fit"),
// then writes run.txt. Empty on success, else the reasons, one per line.
std::string end_run(const std::filesystem::path& run, const std::filesystem::path& folder,
                    const std::vector<std::string>& outputs, const RunInfo& info);

} // namespace run_record
