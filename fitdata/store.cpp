// SPDX-License-Identifier: GPL-3.0-or-later
// The program-wide fit store and the operations that replace or release it as a whole.
#include "store.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Holds the one fit store the whole program reads, and the lookups on its tables. A load fills a
// separate FitStore, store_install moves it into these globals, and store_table and
// store_iteration then hand out pointers into them, which the next install or release leaves
// dangling. The counts and the vectors are separate state: a release empties the vectors but keeps
// the counts, so lookups check both.
int dqn = 0, nlines = 0, nparams = 0, niter = 0, nblocks = 0, nlong = 0, nshort = 0;
std::vector<FitTable> tables;
std::vector<double> sigma, rms;
std::vector<IterationInfo> iterations;
std::vector<FitCorrelation> correlations;
std::vector<SkippedLine> skipped_lines;

const BlendRow* FitTable::blend_of(int i) const {
    // The binary search needs blends in ascending row order. It stops at the first entry not below
    // i, so with entries for rows 2 and 5, asking for row 3 lands on 5 and the equality test turns
    // that into null.
    auto it = std::lower_bound(blends.begin(), blends.end(), i,
                               [](const BlendRow& b, int row) { return b.row < row; });
    return it != blends.end() && it->row == i ? &*it : nullptr;
}

double FitTable::own_calc(int i) const {
    const BlendRow* b = blend_of(i);
    return b ? b->own_calc : cfs[static_cast<std::size_t>(i)];
}

double FitTable::own_diff(int i) const {
    const BlendRow* b = blend_of(i);
    return b ? b->own_diff : res[static_cast<std::size_t>(i)];
}

double FitTable::weight(int i) const {
    const BlendRow* b = blend_of(i);
    return b ? b->wt : 1.0;
}

int FitTable::line_number(int i) const {
    return static_cast<std::size_t>(i) < line.size() ? line[static_cast<std::size_t>(i)] : i + 1;
}

int FitTable::row_of_line(int n) const {
    // Without exactly one number per row, line numbers are taken as positions counted from 1: in a
    // table of 10 rows, 10 gives row 9 and 11 gives -1.
    if (line.size() != static_cast<std::size_t>(rows)) return n >= 1 && n <= rows ? n - 1 : -1;
    // Rows come in the order of their records; a listing that breaks it is searched through.
    auto it = std::lower_bound(line.begin(), line.end(), n);
    if (it != line.end() && *it == n) return static_cast<int>(it - line.begin());
    it = std::find(line.begin(), line.end(), n);
    return it != line.end() ? static_cast<int>(it - line.begin()) : -1;
}

int table_dqn(const FitTable& t) {
    if (t.rows <= 0) return 0;
    // QN holds 2 * dqn values per row, so 24 values in 4 rows give 3. The test above keeps an
    // empty table from dividing by zero.
    return static_cast<int>(t.QN.size() / (2 * static_cast<std::size_t>(t.rows)));
}

bool row_excluded(const FitTable& t, int i) {
    return static_cast<std::size_t>(i) < t.excluded.size() && t.excluded[static_cast<std::size_t>(i)] != 0;
}

double row_est_err(const FitTable& t, int i) {
    return static_cast<std::size_t>(i) < t.est_err.size() ? t.est_err[static_cast<std::size_t>(i)] : 0.0;
}

double row_ratio(const FitTable& t, int i) {
    // The sign of an uncertainty says the line is infrared; the fit weighs it by the size alone.
    const double u = std::fabs(t.unc[static_cast<std::size_t>(i)]);
    // The residual keeps its sign: 0.02 over an uncertainty of -0.01 gives 2, not -2.
    return u == 0 ? NAN : t.res[static_cast<std::size_t>(i)] / u;
}

std::size_t store_bytes(const FitStore& s) {
    std::size_t bytes = (s.rms.size() + s.sigma.size()) * sizeof(double);
    for (const FitTable& t : s.tables)
        bytes += t.QN.size() * sizeof(int) +
                 (t.mfs.size() + t.cfs.size() + t.res.size() + t.unc.size()) * sizeof(double) +
                 t.longrow.size() + t.excluded.size() + t.est_err.size() * sizeof(double) +
                 t.blends.size() * sizeof(BlendRow) + t.line.size() * sizeof(int);
    for (const IterationInfo& it : s.iterations) {
        bytes += sizeof(IterationInfo) + it.params.size() * sizeof(FitParam);
        // Strings count by capacity, while the vectors count by size.
        for (const FitParam& p : it.params) bytes += p.label.capacity() + p.written.capacity();
    }
    bytes += s.correlations.size() * sizeof(FitCorrelation);
    for (const SkippedLine& k : s.skipped) bytes += sizeof(SkippedLine) + k.text.capacity();
    return bytes;
}

void store_release() {
    // Swapping with empties gives the memory back; clear() would keep the capacity.
    std::vector<double>().swap(sigma);
    std::vector<double>().swap(rms);
    std::vector<FitTable>().swap(tables);
    std::vector<IterationInfo>().swap(iterations);
    std::vector<FitCorrelation>().swap(correlations);
    std::vector<SkippedLine>().swap(skipped_lines);
}

void store_install(FitStore&& read) {
    // Releasing first frees the old tables before the new ones take their place; the moves then
    // take over the buffers without copying rows.
    store_release();
    dqn = read.dqn;
    nlines = read.nlines;
    nparams = read.nparams;
    niter = read.niter;
    nblocks = read.nblocks;
    nlong = read.nlong;
    nshort = read.nshort;
    tables = std::move(read.tables);
    rms = std::move(read.rms);
    sigma = std::move(read.sigma);
    iterations = std::move(read.iterations);
    correlations = std::move(read.correlations);
    skipped_lines = std::move(read.skipped);
}

FitStore store_counts() {
    // Only the counts are filled in; the vectors stay empty.
    FitStore s;
    s.dqn = dqn;
    s.nlines = nlines;
    s.nparams = nparams;
    s.niter = niter;
    s.nblocks = nblocks;
    s.nlong = nlong;
    s.nshort = nshort;
    return s;
}

const FitTable* store_table(int b) {
    // A table after the last RMS pair sits at index nblocks and is refused here. The size test
    // matters after store_release, when nblocks can still be positive with no tables left.
    if (b < 0 || b >= nblocks || static_cast<std::size_t>(b) >= tables.size()) return nullptr;
    const FitTable& t = tables[static_cast<std::size_t>(b)];
    return t.rows > 0 ? &t : nullptr;
}

const IterationInfo* store_iteration(int b) {
    if (b < 0 || b >= nblocks || static_cast<std::size_t>(b) >= iterations.size()) return nullptr;
    // Unlike store_table, a block that said nothing still yields a pointer, to an empty entry.
    return &iterations[static_cast<std::size_t>(b)];
}
