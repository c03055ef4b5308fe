// SPDX-License-Identifier: GPL-3.0-or-later
// fitlens-table: prints what the listing scan reads from one fit listing, as CSV or as a summary.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "scan.h"
#include "store.h"

namespace {

int usage() {
    std::fputs("usage: fitlens-table --nqn N [--summary] FILE\n", stderr);
    return 2;
}

// Every write is checked: the first that fails ends the output, and its errno is kept for the message.
struct Out {
    int error = 0;

    bool operator()(int written) {
        if (written < 0 && error == 0) error = errno != 0 ? errno : EIO;
        return error == 0;
    }
};

bool print_csv(const FitStore& st, Out& out) {
    std::string head = "iteration,row";
    for (const char* side : {"up", "lo"})
        for (int p = 1; p <= st.dqn; ++p) head += "," + std::string(side) + std::to_string(p);
    head += ",exp_freq,calc_freq,diff,exp_err,layout\n";
    if (!out(std::fputs(head.c_str(), stdout))) return false;
    for (int b = 0; b < st.nblocks; ++b) {
        const FitTable& t = st.tables[static_cast<std::size_t>(b)];
        for (int i = 0; i < t.rows; ++i) {
            if (!out(std::printf("%d,%d", b + 1, i + 1))) return false;
            for (int k = 0; k < 2 * st.dqn; ++k)
                if (!out(std::printf(",%d", t.qn_run(k)[i]))) return false;
            std::size_t r = static_cast<std::size_t>(i);
            if (!out(std::printf(",%.17g,%.17g,%.17g,%.17g,%s\n", t.mfs[r], t.cfs[r], t.res[r], t.unc[r],
                                 t.longrow[r] ? "long" : "short")))
                return false;
        }
    }
    return true;
}

bool print_summary(const FitStore& st, Out& out) {
    if (!out(std::puts("iteration,rows,rms,sigma"))) return false;
    for (int b = 0; b < st.nblocks; ++b) {
        std::size_t i = static_cast<std::size_t>(b);
        if (!out(std::printf("%d,%d,%.17g,%.17g\n", b + 1, st.tables[i].rows, st.rms[i], st.sigma[i])))
            return false;
    }
    return out(std::printf("# lines=%d params=%d blocks=%d long=%d short=%d\n", st.nlines, st.nparams,
                           st.nblocks, st.nlong, st.nshort));
}

// Reads and prints the listing; the exit status of main.
int run(const char* path, int nqn, bool summary) {
    std::string reason;
    std::FILE* f = open_listing(path, reason);
    if (!f) {
        std::fprintf(stderr, "fitlens-table: %s: %s\n", path, reason.c_str());
        return 1;
    }
    FitStore st;
    ScanResult r = scan_stream(f, nqn, st);
    std::fclose(f);
    if (!r.ok) {
        std::fprintf(stderr, "fitlens-table: %s: %s\n", path, r.reason.c_str());
        return 1;
    }
    Out out;
    errno = 0;
    if (summary ? print_summary(st, out) : print_csv(st, out)) out(std::fflush(stdout) == 0 ? 0 : -1);
    if (out.error == 0 && std::ferror(stdout)) out.error = EIO;
    if (out.error != 0) {
        std::fprintf(stderr, "fitlens-table: write error: %s\n", std::strerror(out.error));
        return 1;
    }
    return 0;
}

} // namespace

// Exit status: 0 when the listing was read and printed; 1 when it was refused or cannot be opened (one
// line on stderr, nothing on stdout) or when a write to stdout failed ("fitlens-table: write error: ..."
// on stderr); 2 on bad usage.
int main(int argc, char** argv) {
    int nqn = -1;
    bool have_nqn = false, summary = false;
    const char* path = nullptr;
    for (int a = 1; a < argc; ++a) {
        std::string_view arg = argv[a];
        if (arg == "--summary") {
            summary = true;
        } else if (arg == "--nqn") {
            if (++a >= argc) return usage();
            std::string_view v = argv[a];
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), nqn);
            if (ec != std::errc() || p != v.data() + v.size() || nqn < 0) return usage();
            have_nqn = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage();
        } else if (path) {
            return usage();
        } else {
            path = argv[a];
        }
    }
    if (!have_nqn || !path) return usage();

    try {
        return run(path, nqn, summary);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "fitlens-table: %s: not enough memory to read it\n", path);
        return 1;
    }
}
