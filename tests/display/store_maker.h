// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-made fit stores for the display tests: tables built line by line.
#pragma once

#include <vector>

#include "store.h"

// One table line: upper and lower quantum numbers (dqn each), frequency, residual, uncertainty.
struct Line {
    std::vector<int> up, low;
    double mfs = 0, res = 0, unc = 0;
};

// Lays the lines out as the store does: QN as [position][row], upper positions first.
inline FitTable make_table(int dqn_, const std::vector<Line>& lines) {
    FitTable t;
    t.rows = static_cast<int>(lines.size());
    t.QN.assign(static_cast<std::size_t>(2 * dqn_) * lines.size(), 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (int k = 0; k < dqn_; ++k) {
            t.QN[static_cast<std::size_t>(k) * lines.size() + i] = lines[i].up[static_cast<std::size_t>(k)];
            t.QN[static_cast<std::size_t>(k + dqn_) * lines.size() + i] =
                lines[i].low[static_cast<std::size_t>(k)];
        }
        t.mfs.push_back(lines[i].mfs);
        t.cfs.push_back(lines[i].mfs - lines[i].res);
        t.res.push_back(lines[i].res);
        t.unc.push_back(lines[i].unc);
        t.longrow.push_back(0);
    }
    t.nshort = t.rows;
    return t;
}

// A store of the given tables, one RMS pair per table: rms 1.5 + b, sigma 0.25 + b.
inline FitStore make_store(int dqn_, int nlines_, std::vector<FitTable> tabs) {
    FitStore s;
    s.dqn = dqn_;
    s.nlines = nlines_;
    s.niter = static_cast<int>(tabs.size());
    s.nblocks = static_cast<int>(tabs.size());
    for (std::size_t b = 0; b < tabs.size(); ++b) {
        s.rms.push_back(1.5 + static_cast<double>(b));
        s.sigma.push_back(0.25 + static_cast<double>(b));
    }
    s.tables = std::move(tabs);
    return s;
}

// n rows with dqn 2, quantum numbers and residuals that vary row by row, every kind of change and
// both classes of line; no row has uncertainty 0. For the benchmarks and the large cases.
inline FitTable synthetic_table(int n) {
    std::vector<Line> lines;
    lines.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int a = i % 40, b = (i / 40) % 25;
        Line l;
        l.up = {a, b};
        l.low = {a - (i % 3 - 1), b - ((i / 3) % 3 - 1)};
        l.mfs = 10000.0 + 0.5 * i;
        l.res = 0.001 * ((i * 7919) % 201 - 100);
        l.unc = (i % 5 == 0) ? -0.01 : 0.05;
        lines.push_back(l);
    }
    return make_table(2, lines);
}
