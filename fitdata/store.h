// SPDX-License-Identifier: GPL-3.0-or-later
// The fit store: every iteration's line table and RMS figures of the last listing loaded.
//
// Memory follows what the listing held: each iteration's table keeps exactly the rows it had, and
// each run that is plotted (one iteration's mfs or res, or its QN at one position) is contiguous.
// No Qt and no panel here.
#pragma once

#include <cstddef>
#include <vector>

// One iteration's line table, in listing order. Every array holds `rows` values per run; QN holds
// 2*dqn runs laid out [position][row]: positions 0..dqn-1 are the upper state, p + dqn the lower.
// A field that held no number reads 0.
struct FitTable {
    int rows = 0;
    std::vector<int> QN;
    std::vector<double> mfs, cfs, res, unc;
    std::vector<unsigned char> longrow; // 1 where the row had the long layout, else 0
    int nlong = 0, nshort = 0;          // rows of this table in the long and the short layout

    // The run of quantum numbers at position k (0 <= k < 2*dqn), `rows` values.
    const int* qn_run(int k) const { return QN.data() + static_cast<std::size_t>(k) * rows; }
};

// What one load read. The counts are the header's (nlines, nparams, niter), the blocks read (one per
// RMS pair) and the layout counts of the last table read.
struct FitStore {
    int dqn = 0, nlines = 0, nparams = 0, niter = 0, nblocks = 0, nlong = 0, nshort = 0;
    // Index b = iteration block. Holds nblocks entries, or nblocks + 1 when a table follows the last
    // RMS pair; a block whose listing had no table has rows 0.
    std::vector<FitTable> tables;
    std::vector<double> rms, sigma; // nblocks values each
};

// Program-wide store, replaced wholesale by each load and only read between loads. nlines and dqn
// are also refreshed from the panel by every redraw.
extern int dqn, nlines, nparams, niter, nblocks, nlong, nshort;
extern std::vector<FitTable> tables;
extern std::vector<double> sigma, rms;

// Bytes the store's tables and RMS figures hold (element sizes times counts, not capacities).
std::size_t store_bytes(const FitStore& s);

// Frees every table and RMS figure; the counts stay as they are.
void store_release();

// Moves a freshly read store into the program-wide one (releasing the old first).
void store_install(FitStore&& read);

// The counts now in force, as a starting point for the next scan: a header count that does not
// scan keeps its previous value, and a listing without tables keeps nlong and nshort.
FitStore store_counts();

// The table of iteration index b, or null when b is outside 0..nblocks-1 or the block held none.
const FitTable* store_table(int b);
