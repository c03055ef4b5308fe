// SPDX-License-Identifier: GPL-3.0-or-later
// The real listings the corpus tests read, with the quantum numbers per state each one is read with.
#pragma once

#include <string_view>

namespace corpus {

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
