// SPDX-License-Identifier: GPL-3.0-or-later
// The Runs view's reading of NAME.runs/: 20 runs of a 100,000-row listing, read whole the first time
// and through the cache of what each run's listing gave once they have been read.
#include <benchmark/benchmark.h>

#include <QString>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "gen.h"
#include "hub.h"
#include "runs.h"

namespace {

namespace fs = std::filesystem;

fs::path folder;
constexpr int runs = 20;
constexpr int rows = 100000;

QString listing() {
    return QString::fromStdString((folder / "big.fit").string());
}

void BM_ReadRuns(benchmark::State& state) {
    const bool cached = state.range(0) != 0;
    inspect::RunFitCache cache;
    if (cached) inspect::read_runs(listing(), 3, &cache);
    std::size_t read = 0;
    for (auto _ : state) {
        const auto rows_read = inspect::read_runs(listing(), 3, cached ? &cache : nullptr);
        read = rows_read.size();
        benchmark::DoNotOptimize(rows_read.data());
    }
    state.counters["runs"] = static_cast<double>(read);
    state.counters["rows_per_listing"] = rows;
}
BENCHMARK(BM_ReadRuns)->Arg(0)->Arg(1)->ArgName("cached")->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The reading alone, without a window: no hub is attached.
    if (inspect::hub()) return 1;
    folder = fs::temp_directory_path() / ("fitlens-bench-runs-" + std::to_string(getpid()));
    GenOptions o;
    o.rows = rows;
    for (int k = 0; k < runs; ++k) {
        char id[32];
        std::snprintf(id, sizeof id, "20200101-0900%02d", k);
        const fs::path dir = folder / "big.runs" / id;
        fs::create_directories(dir);
        std::FILE* f = std::fopen((dir / "big.fit").c_str(), "wb");
        const bool written = f && gen_listing(f, o);
        if (!f || std::fclose(f) != 0 || !written) {
            std::fprintf(stderr, "cannot write %s\n", (dir / "big.fit").c_str());
            return 1;
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(folder);
    return 0;
}
