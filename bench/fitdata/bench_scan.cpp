// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmarks the listing scan against a plain fgets + strstr loop over the same generated listings,
// times fitlens-table --summary as a whole process against the loop run as a process of its own, and
// reports the peak memory of fitlens-table --summary against the bytes the store needs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gen.h"
#include "scan.h"
#include "store.h"

namespace {

namespace fs = std::filesystem;

// One generated listing, and the best times of one pass over it measured side by side.
struct Listing {
    const char* name = "";
    GenOptions options;
    int nqn = 3;
    bool timed = false; // the scan's speed is measured on it
    double target = 2;  // the most the scan may take, in times the loop's
    bool huge = false;  // so large that a few side-by-side passes are all it gets
    fs::path path;
    // The scan's time runs from opening the file to holding its store; freeing the store afterwards
    // (unmapping its pages) is timed apart and given beside it.
    double fgets_seconds = 0, scan_seconds = 0, scan_free_seconds = 0;
    // Whole processes, each from its start to its exit: fitlens-table --summary and the plain loop; the
    // best and the median of each.
    double table_process_seconds = 0, fgets_process_seconds = 0;
    double table_process_median = 0, fgets_process_median = 0;
};

std::vector<Listing> listings;

// The fitlens-table measured: the one built beside this benchmark, or $FITLENS_TABLE (a copy kept to
// compare with).
std::string table_program() {
    const char* e = std::getenv("FITLENS_TABLE");
    return e && *e ? e : FITLENS_TABLE;
}

std::size_t size_of(const fs::path& p) {
    return static_cast<std::size_t>(fs::file_size(p));
}

bool write_listing(const fs::path& p, const GenOptions& o) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) return false;
    bool ok = gen_listing(f, o);
    return std::fclose(f) == 0 && ok;
}

// The yardstick: a plain line loop that looks for the table marker in every line.
long fgets_strstr_pass(const Listing& l) {
    std::FILE* f = std::fopen(l.path.c_str(), "r");
    char line[260];
    long hits = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strstr(line, "EXP.FREQ.  -  CALC.FREQ.")) ++hits;
    std::fclose(f);
    return hits;
}

// The yardstick as a process of its own (--fgets-of FILE): the loop, and its count on stdout.
int fgets_of(const char* path) {
    std::FILE* f = std::fopen(path, "r");
    if (!f) return 1;
    char line[260];
    long hits = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strstr(line, "EXP.FREQ.  -  CALC.FREQ.")) ++hits;
    std::fclose(f);
    std::printf("%ld\n", hits);
    return 0;
}

// One full read of the listing into `st`; false when it was not read as generated.
bool scan_pass(const Listing& l, FitStore& st) {
    std::FILE* f = std::fopen(l.path.c_str(), "rb");
    ScanResult r = scan_stream(f, l.nqn, st);
    std::fclose(f);
    benchmark::DoNotOptimize(st.tables.data());
    return r.ok && st.nblocks == l.options.iterations;
}

bool scan_pass(const Listing& l) {
    FitStore st;
    return scan_pass(l, st);
}

void BM_FgetsStrstr(benchmark::State& state, Listing* l) {
    for (auto _ : state) benchmark::DoNotOptimize(fgets_strstr_pass(*l));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size_of(l->path)));
}

void BM_Scan(benchmark::State& state, Listing* l) {
    for (auto _ : state)
        if (!scan_pass(*l)) state.SkipWithError("the generated listing was not read");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size_of(l->path)));
}

// Both passes in turn in every iteration, so that a busy machine slows both alike; the ratio of the
// best times is the figure that counts.
void BM_SideBySide(benchmark::State& state, Listing* l) {
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(fgets_strstr_pass(*l));
        auto t1 = std::chrono::steady_clock::now();
        auto st = std::make_unique<FitStore>();
        if (!scan_pass(*l, *st)) state.SkipWithError("the generated listing was not read");
        auto t2 = std::chrono::steady_clock::now();
        st.reset();
        auto t3 = std::chrono::steady_clock::now();
        auto best = [](double& to, double s) { to = to == 0 ? s : std::min(to, s); };
        best(l->fgets_seconds, std::chrono::duration<double>(t1 - t0).count());
        best(l->scan_seconds, std::chrono::duration<double>(t2 - t1).count());
        best(l->scan_free_seconds, std::chrono::duration<double>(t3 - t1).count());
    }
    state.counters["scan_over_fgets"] = l->scan_seconds / l->fgets_seconds;
}

// Runs argv as a child and prints its peak resident memory in kB; the exit status of a measuring run.
// The kernel carries the peak of the memory a process had before exec into the exec'd program's
// figure, so a child of this large benchmark process would report the benchmark's own peak: the
// measurement runs in a fresh copy of this program that holds nothing yet.
int measure_child(char** argv) {
    pid_t pid = fork();
    if (pid == 0) {
        std::FILE* null = std::freopen("/dev/null", "w", stdout);
        (void)null;
        execv(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 1;
    std::printf("%ld\n", ru.ru_maxrss);
    return 0;
}

// Peak resident memory in bytes of fitlens-table --summary on `l`, or 0 when it could not run.
long peak_of_table(const Listing& l) {
    std::fflush(stdout);
    std::string cmd = "/proc/" + std::to_string(getpid()) + "/exe --peak-of " + table_program() + " --nqn " +
                      std::to_string(l.nqn) + " --summary '" + l.path.string() + "'";
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return 0;
    long kb = 0;
    const bool read = std::fscanf(p, "%ld", &kb) == 1;
    return pclose(p) == 0 && read ? kb * 1024L : 0;
}

// Seconds from starting argv (stdout to /dev/null) to its exit, or 0 when it failed. A spawn does not
// copy this process's memory, so the child starts as from a shell.
double run_seconds(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    const bool ran = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                     waitpid(pid, &status, 0) == pid;
    auto t1 = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!ran || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
    return std::chrono::duration<double>(t1 - t0).count();
}

// fitlens-table --summary and the loop as processes of their own, in turn in every round.
void time_processes(Listing& l, int rounds) {
    const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
    const std::vector<std::string> table = {table_program(), "--nqn", std::to_string(l.nqn), "--summary",
                                            l.path.string()};
    const std::vector<std::string> loop = {self, "--fgets-of", l.path.string()};
    std::vector<double> a, b;
    for (int r = 0; r < rounds; ++r) {
        a.push_back(run_seconds(table));
        b.push_back(run_seconds(loop));
        if (a.back() <= 0 || b.back() <= 0) return;
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    l.table_process_seconds = a.front();
    l.fgets_process_seconds = b.front();
    l.table_process_median = a[a.size() / 2];
    l.fgets_process_median = b[b.size() / 2];
}

std::size_t store_bytes_of(const Listing& l) {
    std::FILE* f = std::fopen(l.path.c_str(), "rb");
    FitStore st;
    ScanResult r = scan_stream(f, l.nqn, st);
    std::fclose(f);
    return r.ok ? store_bytes(st) : 0;
}

void report_memory(const Listing& l) {
    long peak = peak_of_table(l);
    std::size_t store = store_bytes_of(l);
    double limit = 1.2 * static_cast<double>(store) + 15e6;
    std::printf("%s: peak RSS of fitlens-table --summary %.1f MB, store %.1f MB, ratio %.3f; target <= 1.2 x "
                "store + 15 MB = %.1f MB: %s\n",
                l.name, peak / 1e6, store / 1e6,
                store ? static_cast<double>(peak) / static_cast<double>(store) : 0.0, limit / 1e6,
                peak > 0 && peak <= limit ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--peak-of") == 0) return measure_child(argv + 2);
    if (argc == 3 && std::strcmp(argv[1], "--fgets-of") == 0) return fgets_of(argv[2]);
    benchmark::Initialize(&argc, argv);
    GenOptions big;
    big.rows = 100000;
    big.iterations = 10;
    GenOptions one;
    one.rows = 1000000;
    GenOptions sparse;
    sparse.rows = 1000;
    sparse.lines = 99999;
    sparse.niter = 100;
    GenOptions minimal;
    minimal.rows = 5000000;
    minimal.minimal = true;
    minimal.exclude_every = 0;
    GenOptions merged = big;
    merged.numbers = GenOptions::Numbers::merged;
    // A stand-in for a real listing of 103,878 rows whose tables repeat to about 109 MB.
    GenOptions one_set = big;
    one_set.rows = 103878;
    one_set.numbers = GenOptions::Numbers::one_set;
    GenOptions wide;
    wide.rows = 10000000;
    auto add = [](const char* name, const GenOptions& o, int nqn, bool timed, double target = 2,
                  bool huge = false) {
        Listing l;
        l.name = name;
        l.options = o;
        l.nqn = nqn;
        l.timed = timed;
        l.target = target;
        l.huge = huge;
        listings.push_back(l);
    };
    add("100000 rows x 10", big, 3, true);
    add("1000000 rows x 1", one, 3, true);
    add("103878 rows x 10 of one data set's shapes", one_set, 3, true, 1.3);
    add("100000 rows x 10 of merged data sets, shapes changing row to row", merged, 3, true, 1.6);
    add("10000000 rows, frequencies up to 8 integer digits", wide, 3, true, 1.5, true);
    add("99999 lines x 100 iterations asked, 1000 rows held", sparse, 3, false);
    add("5000000 rows \"1:\" read with 20 quantum numbers per state", minimal, 20, false);
    // A header asking far more lines than the file holds, read with many quantum numbers per state.
    GenOptions asks_more;
    asks_more.rows = 40000;
    asks_more.lines = 2000000000;
    add("2000000000 lines asked, 40000 rows held, read with 100 quantum numbers per state", asks_more, 100,
        false);

    fs::path dir = fs::temp_directory_path();
    std::string tag = std::to_string(getpid());
    for (std::size_t i = 0; i < listings.size(); ++i) {
        Listing& l = listings[i];
        l.path = dir / ("fitlens-bench-" + std::to_string(i) + "-" + tag + ".fit");
        if (!write_listing(l.path, l.options)) {
            std::fprintf(stderr, "bench_scan: cannot write listings in %s\n", dir.c_str());
            return 1;
        }
        std::printf("listing %zu: %s, %.1f MB\n", i, l.name, size_of(l.path) / 1e6);
        if (!l.timed) continue;
        std::string n = std::to_string(i);
        if (l.huge) {
            benchmark::RegisterBenchmark(("BM_SideBySide/listing" + n).c_str(), BM_SideBySide, &l)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
            continue;
        }
        benchmark::RegisterBenchmark(("BM_FgetsStrstr/listing" + n).c_str(), BM_FgetsStrstr, &l)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
        benchmark::RegisterBenchmark(("BM_Scan/listing" + n).c_str(), BM_Scan, &l)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
        benchmark::RegisterBenchmark(("BM_SideBySide/listing" + n).c_str(), BM_SideBySide, &l)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(4.0);
    }
    benchmark::RunSpecifiedBenchmarks();
    for (const Listing& l : listings) {
        if (l.fgets_seconds <= 0 || l.scan_seconds <= 0) continue;
        double mb = size_of(l.path) / 1e6;
        std::printf("%s: scan %.1f ms (%.0f MB/s), fgets+strstr %.1f ms (%.0f MB/s): scan takes %.2fx the "
                    "loop's time (target <= %g): %s; with freeing the store after it %.1f ms, %.2fx\n",
                    l.name, l.scan_seconds * 1e3, mb / l.scan_seconds, l.fgets_seconds * 1e3,
                    mb / l.fgets_seconds, l.scan_seconds / l.fgets_seconds, l.target,
                    l.scan_seconds <= l.target * l.fgets_seconds ? "met" : "NOT MET",
                    l.scan_free_seconds * 1e3, l.scan_free_seconds / l.fgets_seconds);
    }
    // The whole processes and the memory of the listings whose side-by-side run the filter chose (and of
    // the listings not timed).
    auto chosen = [](const Listing& l) { return l.fgets_seconds > 0 && l.scan_seconds > 0; };
    for (Listing& l : listings) {
        if (!l.timed || !chosen(l)) continue;
        time_processes(l, 15);
        const double ratio = l.table_process_seconds / l.fgets_process_seconds;
        // The listings with a target of their own keep it for the whole process; the others have 1.3.
        const double target = l.target < 2 ? l.target : 1.3;
        if (l.table_process_seconds <= 0)
            std::printf("%s: whole process: fitlens-table or the fgets loop did not run\n", l.name);
        else
            std::printf("%s: whole process: fitlens-table %.1f ms, fgets loop %.1f ms, ratio %.2f (target <= "
                        "%g): %s; medians %.1f ms and %.1f ms, %.2f\n",
                        l.name, l.table_process_seconds * 1e3, l.fgets_process_seconds * 1e3, ratio, target,
                        ratio <= target ? "met" : "NOT MET", l.table_process_median * 1e3,
                        l.fgets_process_median * 1e3, l.table_process_median / l.fgets_process_median);
    }
    for (const Listing& l : listings)
        if (!l.timed || chosen(l)) report_memory(l);
    for (const Listing& l : listings) fs::remove(l.path);
    benchmark::Shutdown();
    return 0;
}
