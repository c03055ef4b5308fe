// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-made fit stores for the fit views' tests: tables line by line, parameters and figures per iteration.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "store.h"

// One table line: upper and lower quantum numbers (the same count each), frequency, residual,
// uncertainty.
struct FixtureLine {
    std::vector<int> up, low;
    double mfs = 0, res = 0, unc = 0;
};

// Lays the lines out as the store does: QN as [position][row], upper positions first.
inline FitTable fixture_table(const std::vector<FixtureLine>& lines) {
    FitTable t;
    t.rows = static_cast<int>(lines.size());
    const std::size_t n = lines.size(), q = lines.empty() ? 0 : lines[0].up.size();
    t.QN.assign(2 * q * n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < q; ++k) {
            t.QN[k * n + i] = lines[i].up[k];
            t.QN[(k + q) * n + i] = lines[i].low[k];
        }
        t.mfs.push_back(lines[i].mfs);
        t.cfs.push_back(lines[i].mfs - lines[i].res);
        t.res.push_back(lines[i].res);
        t.unc.push_back(lines[i].unc);
        t.longrow.push_back(0);
        t.excluded.push_back(0);
        t.est_err.push_back(0);
    }
    t.nshort = t.rows;
    return t;
}

// A parameter row as the reader keeps it.
inline FitParam fixture_param(int index, long long code, const char* label, const char* written, double value,
                              double error, double change) {
    FitParam p;
    p.index = index;
    p.code = code;
    p.label = label;
    p.written = written;
    p.value = value;
    p.error = error;
    p.change = change;
    return p;
}

// A store of the given tables and iteration figures (one RMS pair per table: rms 1.5 + b, sigma
// 0.25 + b), quantum numbers per state taken from the first line.
inline FitStore fixture_store(std::vector<FitTable> tabs, std::vector<IterationInfo> its,
                              std::vector<FitCorrelation> corr = {}) {
    FitStore s;
    s.dqn = tabs.empty() || tabs[0].rows == 0
                ? 0
                : static_cast<int>(tabs[0].QN.size() / (2 * static_cast<std::size_t>(tabs[0].rows)));
    s.nlines = tabs.empty() ? 0 : tabs[0].rows;
    s.niter = static_cast<int>(tabs.size());
    s.nblocks = static_cast<int>(tabs.size());
    for (std::size_t b = 0; b < tabs.size(); ++b) {
        s.rms.push_back(1.5 + static_cast<double>(b));
        s.sigma.push_back(0.25 + static_cast<double>(b));
    }
    s.nparams = its.empty() ? 0 : static_cast<int>(its[0].params.size());
    s.tables = std::move(tabs);
    s.iterations = std::move(its);
    s.correlations = std::move(corr);
    return s;
}
