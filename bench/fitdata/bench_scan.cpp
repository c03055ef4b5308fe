// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmarks the listing scan against a plain fgets + strstr loop over the same generated listing,
// and reports the peak memory of fitlens-table --summary against the bytes the store needs.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "gen.h"
#include "scan.h"
#include "store.h"

namespace {

namespace fs = std::filesystem;

fs::path big_listing, sparse_listing;
double fgets_seconds = 0, scan_seconds = 0; // best time of one pass, side by side

std::size_t size_of(const fs::path& p) {
    return static_cast<std::size_t>(fs::file_size(p));
}

bool write_listing(const fs::path& p, const GenOptions& o) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) return false;
    bool ok = gen_listing(f, o);
    return std::fclose(f) == 0 && ok;
}

// The yardstick: a plain line loop that looks for one marker in every line.
long fgets_strstr_pass() {
    std::FILE* f = std::fopen(big_listing.c_str(), "r");
    char line[260];
    long hits = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strstr(line, "MICROWAVE RMS =")) ++hits;
    std::fclose(f);
    return hits;
}

// One full read of the listing into a store, parameters and correlations included; false when it was
// not read as generated.
bool scan_pass() {
    std::FILE* f = std::fopen(big_listing.c_str(), "rb");
    FitStore st;
    ScanResult r = scan_stream(f, 3, st);
    std::fclose(f);
    benchmark::DoNotOptimize(st.tables.data());
    return r.ok && st.nblocks == 10 && st.iterations.size() == 10 && st.iterations[9].params.size() == 8 &&
           st.correlations.size() == 56;
}

void BM_FgetsStrstr(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(fgets_strstr_pass());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size_of(big_listing)));
}

void BM_Scan(benchmark::State& state) {
    for (auto _ : state)
        if (!scan_pass()) state.SkipWithError("the generated listing was not read");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size_of(big_listing)));
}

// Both passes in turn in every iteration, so that a busy machine slows both alike; the ratio of the
// best times is the figure that counts.
void BM_SideBySide(benchmark::State& state) {
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(fgets_strstr_pass());
        auto t1 = std::chrono::steady_clock::now();
        if (!scan_pass()) state.SkipWithError("the generated listing was not read");
        auto t2 = std::chrono::steady_clock::now();
        double a = std::chrono::duration<double>(t1 - t0).count(),
               b = std::chrono::duration<double>(t2 - t1).count();
        fgets_seconds = fgets_seconds == 0 ? a : std::min(fgets_seconds, a);
        scan_seconds = scan_seconds == 0 ? b : std::min(scan_seconds, b);
    }
    state.counters["scan_over_fgets"] = scan_seconds / fgets_seconds;
}

BENCHMARK(BM_FgetsStrstr)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SideBySide)->Unit(benchmark::kMillisecond)->MinTime(4.0);

// Peak resident memory in bytes of fitlens-table --summary on `p`, or 0 when it could not run.
long peak_of_table(const fs::path& p) {
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        std::FILE* null = std::freopen("/dev/null", "w", stdout);
        (void)null;
        execl(FITLENS_TABLE, FITLENS_TABLE, "--nqn", "3", "--summary", p.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 0;
    return ru.ru_maxrss * 1024L;
}

std::size_t store_bytes_of(const fs::path& p) {
    std::FILE* f = std::fopen(p.c_str(), "rb");
    FitStore st;
    ScanResult r = scan_stream(f, 3, st);
    std::fclose(f);
    return r.ok ? store_bytes(st) : 0;
}

void report_memory(const fs::path& p, const char* what, double limit_bytes, const char* limit_text) {
    long peak = peak_of_table(p);
    std::size_t store = store_bytes_of(p);
    std::printf(
        "%s: peak RSS of fitlens-table --summary %.1f MB, store %.1f MB, ratio %.3f (target %s): %s\n", what,
        peak / 1e6, store / 1e6, store ? static_cast<double>(peak) / static_cast<double>(store) : 0.0,
        limit_text, peak > 0 && peak <= limit_bytes ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    fs::path dir = fs::temp_directory_path();
    std::string tag = std::to_string(getpid());
    big_listing = dir / ("fitlens-bench-big-" + tag + ".fit");
    sparse_listing = dir / ("fitlens-bench-sparse-" + tag + ".fit");
    GenOptions big;
    big.rows = 100000;
    big.iterations = 10;
    GenOptions sparse;
    sparse.rows = 1000;
    sparse.lines = 99999;
    sparse.niter = 100;
    if (!write_listing(big_listing, big) || !write_listing(sparse_listing, sparse)) {
        std::fprintf(stderr, "bench_scan: cannot write listings in %s\n", dir.c_str());
        return 1;
    }
    std::printf("listing: %d rows x %d iterations, %.1f MB\n", big.rows, big.iterations,
                size_of(big_listing) / 1e6);
    benchmark::RunSpecifiedBenchmarks();
    double mb = size_of(big_listing) / 1e6;
    if (fgets_seconds > 0 && scan_seconds > 0)
        std::printf(
            "scan %.0f MB/s, fgets+strstr %.0f MB/s: scan takes %.2fx the loop's time (target <= 3): %s\n",
            mb / scan_seconds, mb / fgets_seconds, scan_seconds / fgets_seconds,
            scan_seconds <= 3 * fgets_seconds ? "met" : "NOT MET");
    std::size_t store = store_bytes_of(big_listing);
    report_memory(big_listing, "100000 rows x 10", 1.2 * static_cast<double>(store), "<= 1.2x store");
    report_memory(sparse_listing, "99999 lines x 100 iterations asked, 1000 rows held", 20e6, "< 20 MB");
    fs::remove(big_listing);
    fs::remove(sparse_listing);
    benchmark::Shutdown();
    return 0;
}
