// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the views over large fits: finding the point under the mouse, sorting the lines table, and
// the lines table's number format the read-out shares.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "display.h"
#include "graph.h"
#include "lines_model.h"
#include "lines_order.h"
#include "point_index.h"
#include "store_maker.h"

using namespace inspect;

namespace {

constexpr int plot_width = 1000, plot_height = 600, pick_pixels = 6;

// What a redraw of `t` publishes: markers against frequency, or the map's bubbles at (A, B) sized
// by the residual.
std::vector<DrawnItem> drawn_of(const FitTable& t, bool map) {
    std::vector<DrawnItem> items;
    const int* a = t.qn_run(0);
    const int* b = t.qn_run(1);
    for (int i = 0; i < t.rows; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (map)
            items.push_back({i, double(a[i]), double(b[i]), std::fabs(t.res[k]) * 5, 0});
        else
            items.push_back({i, t.mfs[k], t.res[k], 0, 0});
    }
    return items;
}

// Mouse positions spread over the data, each with the pick box a 1000 x 600 pixel view gives.
struct Query {
    double x, y, hx, hy;
};
std::vector<Query> queries(const std::vector<DrawnItem>& items) {
    double x0 = items[0].x, x1 = x0, y0 = items[0].y, y1 = y0;
    for (const DrawnItem& it : items) {
        x0 = std::min(x0, it.x), x1 = std::max(x1, it.x);
        y0 = std::min(y0, it.y), y1 = std::max(y1, it.y);
    }
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> ux(x0, x1), uy(y0, y1);
    std::vector<Query> q;
    for (int i = 0; i < 4096; ++i)
        q.push_back(
            {ux(gen), uy(gen), (x1 - x0) / plot_width * pick_pixels, (y1 - y0) / plot_height * pick_pixels});
    return q;
}

void BM_HoverLookup(benchmark::State& state) {
    const bool map = state.range(1) != 0;
    const FitTable t = synthetic_table(static_cast<int>(state.range(0)));
    const std::vector<DrawnItem> items = drawn_of(t, map);
    PointIndex index;
    index.build(items);
    const std::vector<Query> q = queries(items);
    std::vector<int> hits;
    std::size_t k = 0, found = 0;
    for (auto _ : state) {
        const Query& at = q[k++ % q.size()];
        index.find(at.x, at.y, at.hx, at.hy, hits);
        found += hits.size();
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits_per_lookup"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HoverLookup)
    ->ArgNames({"points", "map"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_IndexBuild(benchmark::State& state) {
    const FitTable t = synthetic_table(static_cast<int>(state.range(0)));
    const std::vector<DrawnItem> items = drawn_of(t, state.range(1) != 0);
    PointIndex index;
    for (auto _ : state) {
        index.build(items);
        benchmark::DoNotOptimize(index.size());
    }
}
BENCHMARK(BM_IndexBuild)
    ->ArgNames({"points", "map"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_TableSort(benchmark::State& state) {
    const FitTable t = synthetic_table(static_cast<int>(state.range(0)));
    const auto column = static_cast<LineColumn>(state.range(1));
    for (auto _ : state) {
        std::vector<int> order = order_rows(t, column, true);
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_TableSort)
    ->ArgNames({"rows", "column"})
    ->Args({100000, static_cast<int>(LineColumn::ratio)})
    ->Args({100000, static_cast<int>(LineColumn::measured)})
    ->Args({100000, static_cast<int>(LineColumn::upper)})
    ->Args({100000, static_cast<int>(LineColumn::weight)})
    ->Unit(benchmark::kMillisecond);

// The lines table's decimals of a table the listing did not say them of (every figure looked at, as the
// table and the graph's read-out do once per table), and the read-out of one line with them.
void BM_LineDecimals(benchmark::State& state) {
    const FitTable t = synthetic_table(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<int> d = inspect::line_decimals(t);
        benchmark::DoNotOptimize(d.data());
    }
}
BENCHMARK(BM_LineDecimals)->ArgNames({"rows"})->Args({100000})->Unit(benchmark::kMillisecond);

void BM_HoverText(benchmark::State& state) {
    const FitTable t = synthetic_table(100000);
    const std::vector<int> decimals = inspect::line_decimals(t);
    int row = 0;
    for (auto _ : state) {
        QString s = inspect::hover_text(t, row, decimals, 0);
        benchmark::DoNotOptimize(s.data());
        row = (row + 7919) % t.rows;
    }
}
BENCHMARK(BM_HoverText)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
