// SPDX-License-Identifier: GPL-3.0-or-later
// The real listings the corpus tests read, with the quantum numbers per state each one is read with,
// and the reading of a listing file.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "scan.h"
#include "store.h"

namespace corpus {

// The folder of real listings; the tests over it skip when it is absent.
inline std::filesystem::path corpus_dir() {
    return std::filesystem::path(FITLENS_TEST_CORPUS_DIR);
}

// scan_stream over the listing file at `path`. A file that cannot be opened fails the test, and its
// scan reads as refused.
inline ScanResult scan_file(const std::filesystem::path& path, int dqn, FitStore& store) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        ADD_FAILURE() << "cannot open " << path;
        return ScanResult{false, "cannot open " + path.string()};
    }
    ScanResult r = scan_stream(f, dqn, store);
    std::fclose(f);
    return r;
}

struct Listing {
    const char* file; // relative to the folder of real listings
    int dqn;
};

inline constexpr Listing listings[] = {
    {"asym.fit", 3},
    {"prolate.fit", 2},
    {"finfit.fit", 3},
    {"ch3oh.fit", 8},
    {"ch3cn.fit", 4},
    {"o2.fit", 2},
    {"csf.fit", 3},
    {"generated/ir.fit", 4},
    {"generated/blend.fit", 3},
    {"generated/manyqn.fit", 6},
    {"generated/zeroiter.fit", 3},
};

// The quantum numbers per state of listing `file` (relative to the folder), or 0 for one not listed.
constexpr int dqn_of(std::string_view file) {
    for (const Listing& l : listings)
        if (file == l.file) return l.dqn;
    return 0;
}

} // namespace corpus
