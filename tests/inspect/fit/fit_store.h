// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-made fit stores for the fit views' tests: the display tests' tables, with parameters and figures
// per iteration.
#pragma once

#include <cstddef>
#include <vector>

#include "store.h"
#include "store_maker.h"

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
// 0.25 + b), quantum numbers per state taken from the first table. Each row gets the flag and the
// estimated error the reader keeps for it, both 0.
inline FitStore fixture_store(std::vector<FitTable> tabs, std::vector<IterationInfo> its,
                              std::vector<FitCorrelation> corr = {}) {
    const int dqn = tabs.empty() ? 0 : table_dqn(tabs[0]);
    const int nlines = tabs.empty() ? 0 : tabs[0].rows;
    for (FitTable& t : tabs) {
        t.excluded.assign(static_cast<std::size_t>(t.rows), 0);
        t.est_err.assign(static_cast<std::size_t>(t.rows), 0.0);
    }
    FitStore s = make_store(dqn, nlines, std::move(tabs));
    s.nparams = its.empty() ? 0 : static_cast<int>(its[0].params.size());
    s.iterations = std::move(its);
    s.correlations = std::move(corr);
    return s;
}
