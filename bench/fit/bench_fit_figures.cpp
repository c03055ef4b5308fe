// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of compare mode's row match at 100,000 lines and of the correlation matrix of a large fit.
// Targets: the match of two tables with the same lines well under 5 ms, of two tables whose lines
// differ (by quantum numbers and frequency, through the hash map) under 50 ms; the matrix and its
// strongest pairs of 200 parameters under 10 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "fit_figures.h"
#include "store_maker.h"

using namespace inspect;

namespace {

// The same n lines as synthetic_table(n), in another order and without every 50th one.
FitTable shuffled_without_some(const FitTable& t) {
    std::vector<int> keep;
    for (int i = 0; i < t.rows; ++i)
        if (i % 50 != 7) keep.push_back(i);
    std::mt19937 gen(11);
    std::shuffle(keep.begin(), keep.end(), gen);
    std::vector<Line> lines;
    const int dq = 2;
    for (int i : keep) {
        Line l;
        for (int k = 0; k < dq; ++k) {
            l.up.push_back(t.qn_run(k)[i]);
            l.low.push_back(t.qn_run(k + dq)[i]);
        }
        const auto r = static_cast<std::size_t>(i);
        l.mfs = t.mfs[r], l.res = t.res[r] * 0.5, l.unc = t.unc[r];
        lines.push_back(l);
    }
    return make_table(dq, lines);
}

void BM_MatchSameLines(benchmark::State& state) {
    const FitTable a = synthetic_table(static_cast<int>(state.range(0)));
    FitTable b = a;
    for (double& r : b.res) r *= 0.5;
    for (auto _ : state) {
        RowMatch m = match_rows(b, a);
        benchmark::DoNotOptimize(m.ref_row.data());
        if (!m.same_lines) state.SkipWithError("expected the same lines");
    }
}

void BM_MatchByLine(benchmark::State& state) {
    const FitTable a = synthetic_table(static_cast<int>(state.range(0)));
    const FitTable b = shuffled_without_some(a);
    for (auto _ : state) {
        RowMatch m = match_rows(b, a);
        benchmark::DoNotOptimize(m.ref_row.data());
        if (m.same_lines || m.matched == 0) state.SkipWithError("expected a match by line");
    }
}

void BM_CorrelationMatrix(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<FitParam> params(static_cast<std::size_t>(n));
    std::vector<FitCorrelation> triples;
    for (int i = 0; i < n; ++i) {
        params[static_cast<std::size_t>(i)].index = i + 1;
        params[static_cast<std::size_t>(i)].label = "P" + std::to_string(i + 1);
        for (int j = 0; j < n; ++j)
            if (i != j) triples.push_back({i + 1, j + 1, ((i * 31 + j * 17) % 199 - 99) / 100.0});
    }
    for (auto _ : state) {
        const CorrMatrix m = correlation_matrix(triples, params);
        std::vector<CorrPair> top = strongest_pairs(m, 25);
        benchmark::DoNotOptimize(top.data());
    }
}

BENCHMARK(BM_MatchSameLines)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchByLine)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorrelationMatrix)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
