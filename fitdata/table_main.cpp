// SPDX-License-Identifier: GPL-3.0-or-later
// fitlens-table: prints what the listing scan reads from one fit listing as CSV: the line tables, a summary,
// or the fit's parameters, per-iteration figures or correlations.
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "guess_nqn.h"
#include "number_text.h"
#include "report.h"
#include "scan.h"
#include "statistics.h"
#include "store.h"

namespace {

// The synopsis and every option, for --help (stdout) and bad usage (stderr).
constexpr const char* usage_text =
    "usage: fitlens-table --nqn N [--summary | --params | --iterations | --correlations] FILE\n"
    "       fitlens-table --nqn N --stats [--by KEY] FILE\n"
    "       fitlens-table --nqn N --report OUT.html FILE\n"
    "       fitlens-table --guess-nqn FILE\n"
    "       fitlens-table --help\n"
    "Prints what fitlens reads from the fit listing FILE as CSV on standard output.\n"
    "  --nqn N         quantum numbers per state in the listing's line tables (0 or more)\n"
    "  (no output option) every row of every iteration's line table\n"
    "  --summary       one row per iteration: its rows, RMS and sigma\n"
    "  --params        the fit's parameters\n"
    "  --iterations    the figures of each iteration\n"
    "  --correlations  the correlation matrix\n"
    "  --stats         statistics of each iteration's lines by group, counted as the fit counts them\n"
    "  --by KEY        the groups of --stats: all (the default), kind (microwave, infrared), unc,\n"
    "                  qn:POS (an upper-state quantum number, 1-based), qnbin:POS:WIDTH (its bins),\n"
    "                  comment (the records' comments in NAME.lin beside the listing)\n"
    "  --report OUT    writes the fit summary of the last iteration to OUT as one HTML file\n"
    "  --guess-nqn     the count of quantum numbers per state the rows fit, or why it cannot tell\n"
    "  --help          print this help and exit\n"
    "Exit status: 0 when read and printed, 1 when refused or unreadable, 2 on bad usage.\n";

int usage() {
    std::fputs(usage_text, stderr);
    return 2;
}

// The errno of the first write to stdout that failed, 0 while every write went through.
int write_error = 0;

// printf to stdout, remembering why the first failing write failed.
[[gnu::format(printf, 1, 2)]] void put(const char* format, ...) {
    if (write_error != 0) return;
    va_list args;
    va_start(args, format);
    errno = 0;
    const int n = std::vprintf(format, args);
    va_end(args);
    if (n < 0) write_error = errno != 0 ? errno : EIO;
}

// A double as every column prints it: the shortest text that reads back as the same double.
std::string num(double v) {
    return shortest_number(v);
}

enum class Output { rows, summary, params, iterations, correlations, stats, guess, report };

void print_csv(const FitStore& st) {
    std::string head = "iteration,row";
    for (const char* side : {"up", "lo"})
        for (int p = 1; p <= st.dqn; ++p) head += "," + std::string(side) + std::to_string(p);
    head += ",exp_freq,calc_freq,diff,exp_err,layout,excluded,est_err,own_calc,own_diff,wt,line\n";
    put("%s", head.c_str());
    for (int b = 0; b < st.nblocks; ++b) {
        const FitTable& t = st.tables[static_cast<std::size_t>(b)];
        for (int i = 0; i < t.rows && write_error == 0; ++i) {
            put("%d,%d", b + 1, i + 1);
            for (int k = 0; k < 2 * st.dqn; ++k) put(",%d", t.qn_run(k)[i]);
            std::size_t r = static_cast<std::size_t>(i);
            put(",%s,%s,%s,%s,%s", num(t.mfs[r]).c_str(), num(t.cfs[r]).c_str(), num(t.res[r]).c_str(),
                num(t.unc[r]).c_str(), t.longrow[r] ? "long" : "short");
            put(",%d,%s,%s,%s,%s,%d\n", t.excluded[r], num(t.est_err[r]).c_str(), num(t.own_calc(i)).c_str(),
                num(t.own_diff(i)).c_str(), num(t.weight(i)).c_str(), t.line_number(i));
        }
    }
}

// ",value", or "," alone for a figure the listing did not give (NaN).
std::string num_field(double v) {
    return std::isnan(v) ? "," : "," + num(v);
}

void print_summary(const FitStore& st) {
    put("iteration,rows,rms,sigma\n");
    for (int b = 0; b < st.nblocks; ++b) {
        std::size_t i = static_cast<std::size_t>(b);
        put("%d,%d%s%s\n", b + 1, st.tables[i].rows, num_field(st.rms[i]).c_str(),
            num_field(st.sigma[i]).c_str());
    }
    put("# lines=%d params=%d blocks=%d long=%d short=%d\n", st.nlines, st.nparams, st.nblocks, st.nlong,
        st.nshort);
}

// A CSV field: quoted, with its quotes doubled, when it holds a comma, a quote or a line break.
std::string csv_field(std::string_view v) {
    if (v.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(v);
    std::string q = "\"";
    for (char c : v) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + '"';
}

void print_params(const FitStore& st) {
    put("iteration,index,code,label,value,error,change\n");
    for (int b = 0; b < st.nblocks; ++b) {
        // A row without numbers in the listing has empty fields for them.
        for (const FitParam& p : st.iterations[static_cast<std::size_t>(b)].params)
            put("%d,%d,%lld,%s%s%s%s\n", b + 1, p.index, p.code, csv_field(p.label).c_str(),
                num_field(p.value).c_str(), num_field(p.error).c_str(), num_field(p.change).c_str());
    }
}

// ",value", or "," alone for a figure the block lacks.
std::string opt_field(const std::optional<double>& v) {
    if (!v) return ",";
    return "," + num(*v);
}

void print_iterations(const FitStore& st) {
    put("iteration,rows,rejected,diverging,marquardt,trust,mw_avg,ir_avg,mw_rms,ir_rms,old_rms_error,"
        "new_rms_error\n");
    for (int b = 0; b < st.nblocks; ++b) {
        std::size_t i = static_cast<std::size_t>(b);
        const IterationInfo& it = st.iterations[i];
        std::string figs;
        for (const std::optional<double>* v : {&it.marquardt, &it.trust, &it.mw_avg, &it.ir_avg, &it.mw_rms,
                                               &it.ir_rms, &it.old_rms_error, &it.new_rms_error})
            figs += opt_field(*v);
        put("%d,%d,%d,%d%s\n", b + 1, st.tables[i].rows, it.rejected, it.diverging, figs.c_str());
    }
}

void print_correlations(const FitStore& st) {
    put("i,j,r\n");
    for (const FitCorrelation& c : st.correlations) put("%d,%d,%s\n", c.i, c.j, num(c.r).c_str());
}

// The line list beside the listing: NAME.lin for NAME.fit (or for a name without ".fit", the name and
// ".lin").
std::string line_list_path(std::string_view listing) {
    std::string p(listing);
    if (p.size() > 4 && p.compare(p.size() - 4, 4, ".fit") == 0) p.resize(p.size() - 4);
    return p + ".lin";
}

// One row per iteration and group; 1 with the reason on stderr when the comments cannot be read, 2
// for a quantum number beyond the listing's count per state.
int print_stats(const FitStore& st, const inspect::stats::GroupKey& key, const char* path) {
    using namespace inspect::stats;
    if ((key.key == Key::qn || key.key == Key::qnbin) && key.position > st.dqn) {
        std::fprintf(stderr, "fitlens-table: --by %s: the listing has %d quantum numbers per state\n",
                     key_text(key).c_str(), st.dqn);
        return 2;
    }
    std::vector<std::string> comments;
    if (key.key == Key::comment) {
        const std::string lin = line_list_path(path);
        std::string why;
        std::optional<std::vector<std::string>> read = read_lin_comments(lin, st.dqn, why);
        if (!read) {
            std::fprintf(stderr, "fitlens-table: %s: cannot read the line list for --by comment: %s\n",
                         lin.c_str(), why.c_str());
            return 1;
        }
        comments = std::move(*read);
    }
    std::string head = "iteration";
    for (const std::string& h : table_header(st.dqn)) head += "," + h;
    put("%s\n", head.c_str());
    for (int b = 0; b < st.nblocks && write_error == 0; ++b) {
        const std::vector<Group> groups = group_stats(st.tables[static_cast<std::size_t>(b)], key, comments);
        for (const std::vector<std::string>& row : table_cells(groups, st.dqn)) {
            std::string line = std::to_string(b + 1);
            for (const std::string& c : row) line += "," + csv_field(c);
            put("%s\n", line.c_str());
        }
    }
    return 0;
}

// 0 once everything printed has reached stdout; 1 with "write error: ..." on stderr when it has not.
int flushed() {
    errno = 0;
    if (std::fflush(stdout) != 0 && write_error == 0) write_error = errno != 0 ? errno : EIO;
    if (write_error == 0 && std::ferror(stdout)) write_error = EIO;
    if (write_error != 0) {
        std::fprintf(stderr, "fitlens-table: write error: %s\n", std::strerror(write_error));
        return 1;
    }
    return 0;
}

// The store's columns are blocks of a few hundred kB to a few MB each, which glibc would map one by one
// in 4 KiB pages, and touching those pages first would cost more than reading the listing. This run holds
// one store, so they are taken from the heap instead, whose room for a listing of this size is made of
// huge pages beforehand (before anything touches it). Only advice: without it the columns are where
// malloc puts them.
void heap_in_huge_pages(const char* path) {
    struct stat st {};
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return;
    constexpr std::size_t huge = std::size_t(2) << 20;
    const std::size_t room =
        std::min<std::size_t>(static_cast<std::size_t>(st.st_size) + (32u << 20), 1u << 30);
    // The most glibc takes (32 MB): larger blocks are still mapped, and the scan advises them itself.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_MMAP_MAX, 0);
    void* p = std::malloc(room);
    mallopt(M_MMAP_MAX, 65536);
    if (!p) return;
    const std::uintptr_t b = (reinterpret_cast<std::uintptr_t>(p) + huge - 1) & ~(huge - 1);
    const std::uintptr_t e = (reinterpret_cast<std::uintptr_t>(p) + room) & ~(huge - 1);
    if (e > b) madvise(reinterpret_cast<void*>(b), e - b, MADV_HUGEPAGE);
    std::free(p);
}

// Prints the quantum numbers per state the rows of the listing at `path` fit; 1 with the reason on
// stderr when they do not tell.
int print_guess(const char* path) {
    std::string why;
    std::FILE* f = open_listing(path, why);
    if (!f) {
        std::fprintf(stderr, "fitlens-table: %s: %s\n", path, why.c_str());
        return 1;
    }
    const NqnGuess g = guess_nqn_stream(f);
    std::fclose(f);
    if (g.nqn < 0) {
        std::fprintf(stderr, "fitlens-table: %s: cannot tell the quantum numbers per state: %s\n", path,
                     g.reason.c_str());
        return 1;
    }
    put("%d\n", g.nqn);
    return 0;
}

} // namespace

// Exit status: 0 when the listing was read and printed (an incomplete listing, cut or still being written,
// is said so on stderr); 1 when it was refused or cannot be opened (one line on stderr, nothing on
// stdout), when --guess-nqn cannot tell, or when a write to stdout failed ("fitlens-table: write
// error: ..." on stderr); 2 on bad usage.
int main(int argc, char** argv) {
    int nqn = -1;
    bool have_nqn = false;
    Output out = Output::rows;
    const char* path = nullptr;
    std::optional<inspect::stats::GroupKey> by;
    const char* report = nullptr;
    for (int a = 1; a < argc; ++a) {
        std::string_view arg = argv[a];
        if (arg == "--help") {
            std::fputs(usage_text, stdout);
            return flushed();
        }
        Output chosen = arg == "--summary"        ? Output::summary
                        : arg == "--params"       ? Output::params
                        : arg == "--iterations"   ? Output::iterations
                        : arg == "--correlations" ? Output::correlations
                        : arg == "--stats"        ? Output::stats
                        : arg == "--guess-nqn"    ? Output::guess
                                                  : Output::rows;
        if (chosen != Output::rows) {
            // One output per run: each is a table of its own.
            if (out != Output::rows && out != chosen) return usage();
            out = chosen;
        } else if (arg == "--report") {
            if (++a >= argc || (out != Output::rows && out != Output::report)) return usage();
            report = argv[a];
            out = Output::report;
        } else if (arg == "--nqn") {
            if (++a >= argc) return usage();
            std::string_view v = argv[a];
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), nqn);
            if (ec != std::errc() || p != v.data() + v.size() || nqn < 0) return usage();
            have_nqn = true;
        } else if (arg == "--by") {
            if (++a >= argc || by) return usage();
            std::string why;
            by = inspect::stats::parse_key(argv[a], why);
            if (!by) {
                std::fprintf(stderr, "fitlens-table: --by %s: %s\n", argv[a], why.c_str());
                return 2;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage();
        } else if (path) {
            return usage();
        } else {
            path = argv[a];
        }
    }
    if (!path || have_nqn == (out == Output::guess)) return usage();
    // --by chooses the groups of --stats and means nothing to the other outputs.
    if (by && out != Output::stats) return usage();

    try {
        if (out == Output::guess) return print_guess(path) != 0 ? 1 : flushed();
        std::string why;
        std::FILE* f = open_listing(path, why);
        if (!f) {
            std::fprintf(stderr, "fitlens-table: %s: %s\n", path, why.c_str());
            return 1;
        }
        heap_in_huge_pages(path);
        FitStore st;
        ScanResult r = scan_stream(f, nqn, st);
        std::fclose(f);
        if (!r.ok) {
            std::fprintf(stderr, "fitlens-table: %s: %s\n", path, r.reason.c_str());
            return 1;
        }
        if (st.incomplete)
            std::fprintf(
                stderr, "fitlens-table: %s: the listing is incomplete (cut, or still being written)\n", path);
        switch (out) {
        case Output::rows:
            print_csv(st);
            break;
        case Output::summary:
            print_summary(st);
            break;
        case Output::params:
            print_params(st);
            break;
        case Output::iterations:
            print_iterations(st);
            break;
        case Output::correlations:
            print_correlations(st);
            break;
        case Output::stats:
            if (const int status = print_stats(st, by.value_or(inspect::stats::GroupKey{}), path);
                status != 0)
                return status;
            break;
        case Output::guess:
            break;
        case Output::report: {
            // The summary's statistics, as the window's Statistics view gives them by default.
            std::vector<inspect::TitledTable> extra;
            for (auto t = st.tables.rbegin(); t != st.tables.rend(); ++t)
                if (t->rows > 0) {
                    const int n = table_dqn(*t);
                    extra.push_back({"Statistics by All lines",
                                     {inspect::stats::table_header(n),
                                      inspect::stats::table_cells(inspect::stats::group_stats(*t, {}), n)}});
                    break;
                }
            if (const std::string why = inspect::write_whole_text(
                    report, inspect::report_html(
                                inspect::report_source(st, path, inspect::listing_title(path)), 0, extra));
                !why.empty()) {
                std::fprintf(stderr, "fitlens-table: %s: cannot write the summary: %s\n", report,
                             why.c_str());
                return 1;
            }
            break;
        }
        }
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "fitlens-table: %s: not enough memory to read it\n", path);
        return 1;
    }
    return flushed();
}
