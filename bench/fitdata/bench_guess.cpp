// SPDX-License-Identifier: GPL-3.0-or-later
// What the load's check of the quantum-number count adds to a load: guess_nqn_stream (the first
// table's rows) beside scan_stream (the whole listing) over the same generated listings. Printed, not
// asserted: best of several passes each.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "gen.h"
#include "guess_nqn.h"
#include "scan.h"
#include "store.h"

namespace {

namespace fs = std::filesystem;

// Keeps the shortest pass, because other work on the machine can only lengthen one. The start
// value of 1e30 gives way to the first pass.
template <class F> double best_seconds(int passes, F pass) {
    double best = 1e30;
    for (int i = 0; i < passes; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        pass();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

} // namespace

int main() {
    struct Case {
        const char* name;
        GenOptions o;
    };
    GenOptions ten;
    ten.rows = 100000;
    ten.iterations = 10;
    GenOptions one;
    one.rows = 1000000;
    // Copied from ten after its rows and iterations are set, so these two cases differ only in the
    // count per state.
    GenOptions eight = ten;
    eight.dqn = 8;
    const Case cases[] = {{"100000 rows x 10, 3 per state", ten},
                          {"1000000 rows x 1, 3 per state", one},
                          {"100000 rows x 10, 8 per state", eight}};
    int status = 0;
    for (const Case& c : cases) {
        // The process id keeps two runs at once apart. The cases share this path in turn: each
        // rewrites the file and removes it at its end.
        const fs::path path =
            fs::temp_directory_path() / ("fitlens-bench-guess-" + std::to_string(getpid()) + ".fit");
        std::FILE* out = std::fopen(path.c_str(), "wb");
        // The checks run left to right, so nothing is written to a file that did not open. fclose
        // is checked too, since buffered data may fail to reach the disk only then.
        if (!out || !gen_listing(out, c.o) || std::fclose(out) != 0) {
            std::fprintf(stderr, "bench_guess: cannot write %s\n", path.c_str());
            return 1;
        }
        // Declared outside the timed pass so that the last guess is still there to print and to
        // compare with the generated count.
        NqnGuess g;
        const double guess = best_seconds(5, [&] {
            std::FILE* f = std::fopen(path.c_str(), "rb");
            g = guess_nqn_stream(f);
            std::fclose(f);
        });
        const double scan = best_seconds(5, [&] {
            std::FILE* f = std::fopen(path.c_str(), "rb");
            // A new store for each pass, so none adds to an earlier one's tables. It is destroyed
            // before the clock is read again, so freeing it counts in the scan's time.
            FitStore st;
            scan_stream(f, c.o.dqn, st);
            std::fclose(f);
        });
        // The share is the guess's time over the scan's: 5 ms beside 50 ms would print 10%.
        std::printf(
            "%s, %.1f MB: guess %.1f ms (names %d%s), scan %.1f ms: the check adds %.0f%% to the scan\n",
            c.name, static_cast<double>(fs::file_size(path)) / 1e6, guess * 1e3, g.nqn,
            g.nqn == c.o.dqn ? ", right" : ", WRONG", scan * 1e3, 100 * guess / scan);
        // Only a wrong count makes the exit status 1, however slow the guess was, and the
        // remaining cases still run.
        if (g.nqn != c.o.dqn) status = 1;
        fs::remove(path);
    }
    return status;
}
