// SPDX-License-Identifier: GPL-3.0-or-later
// Writes made-up fit listings in the fitting program's layout, for the benchmarks.
#pragma once

#include <cstdio>

struct GenOptions {
    int rows = 1000;        // rows of every table
    int iterations = 1;     // tables, each followed by its RMS pair
    int lines = -1;         // LINES REQUESTED; -1: rows
    int params = 8;         // NUMBER OF PARAMETERS
    int niter = -1;         // NUMBER OF ITERATIONS; -1: iterations
    int dqn = 3;            // quantum numbers per state
    int long_every = 5;     // every n-th row is a blend in the long layout (0: none)
    int exclude_every = 50; // every n-th row follows an exclusion marker (0: none)
    bool crlf = false;
    bool minimal = false; // every row is "1:" alone, the shortest a row can be
};

// Writes the listing to `out`; returns false when a write failed.
bool gen_listing(std::FILE* out, const GenOptions& o);
