// SPDX-License-Identifier: GPL-3.0-or-later
// The one-pass scan of a fit listing into a FitStore (no Qt; the standard library and POSIX).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "store.h"

// Outcome of a scan: ok, or refused with a reason in plain words (the caller adds the file name).
struct ScanResult {
    bool ok = false;
    std::string reason;
};

// Largest number of quantum numbers per state a scan accepts.
constexpr int SCAN_MAX_DQN = 100;

// Reads a whole listing in one forward pass. `store` arrives holding the counts now in force
// (store_counts()): a header count that does not scan keeps that value, and a listing without tables
// keeps nlong and nshort. On success `store` holds the listing read with `dqn` quantum numbers per
// state: one table per iteration block with exactly the rows it held (each with its exclusion flag and
// estimated error, and a long row with its blend figures: see FitTable), rms and sigma per RMS pair,
// nblocks, the header's counts and the last table's layout counts. A listing that does not end as a
// complete one does (a line end, then its title line written again) is marked incomplete, and a last
// line without its line end is not read: any number in it may be cut short. A listing that cannot be read
// soundly (no "LINES REQUESTED=" line, or none in its first 5000 lines, fewer than three "=" in it, a
// negative line count, lines ended by CR alone or by LF-CR, dqn outside 0..SCAN_MAX_DQN, a read error, a
// file cut short while it was read, not enough memory for what it holds) is refused and `store` is left
// exactly as it came.
ScanResult scan_stream(std::FILE* file, int dqn, FitStore& store);

// The same scan over the text of a listing held in memory.
ScanResult scan_text(std::string_view text, int dqn, FitStore& store);

// Called when the scan of a mapped file has made its next part ready and before it reads it, for tests
// that change the file under a scan; null otherwise.
extern void (*scan_window_hook)();

// Opens the listing at `path` for scan_stream (binary mode; close it with fclose). What is not a regular
// file (a directory, a device, a FIFO, a socket) is refused before it is opened, and the open never
// waits on a FIFO put in its place. Returns null with `reason` in plain words when the file cannot be
// opened or is not a regular file.
std::FILE* open_listing(const char* path, std::string& reason);
