// SPDX-License-Identifier: GPL-3.0-or-later
// fitlens-table: prints what the listing scan reads from one fit listing, as CSV or as a summary.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "scan.h"
#include "store.h"

namespace {

int usage() {
    std::fputs("usage: fitlens-table --nqn N [--summary] FILE\n", stderr);
    return 2;
}

void print_csv(const FitStore& st) {
    std::string head = "iteration,row";
    for (const char* side : {"up", "lo"})
        for (int p = 1; p <= st.dqn; ++p) head += "," + std::string(side) + std::to_string(p);
    head += ",exp_freq,calc_freq,diff,exp_err,layout\n";
    std::fputs(head.c_str(), stdout);
    for (int b = 0; b < st.nblocks; ++b) {
        const FitTable& t = st.tables[static_cast<std::size_t>(b)];
        for (int i = 0; i < t.rows; ++i) {
            std::printf("%d,%d", b + 1, i + 1);
            for (int k = 0; k < 2 * st.dqn; ++k) std::printf(",%d", t.qn_run(k)[i]);
            std::size_t r = static_cast<std::size_t>(i);
            std::printf(",%.17g,%.17g,%.17g,%.17g,%s\n", t.mfs[r], t.cfs[r], t.res[r], t.unc[r],
                        t.longrow[r] ? "long" : "short");
        }
    }
}

void print_summary(const FitStore& st) {
    std::puts("iteration,rows,rms,sigma");
    for (int b = 0; b < st.nblocks; ++b) {
        std::size_t i = static_cast<std::size_t>(b);
        std::printf("%d,%d,%.17g,%.17g\n", b + 1, st.tables[i].rows, st.rms[i], st.sigma[i]);
    }
    std::printf("# lines=%d params=%d blocks=%d long=%d short=%d\n", st.nlines, st.nparams, st.nblocks,
                st.nlong, st.nshort);
}

} // namespace

// Exit status: 0 when the listing was read and printed, 1 when it was refused or cannot be opened
// (one line on stderr, nothing on stdout), 2 on bad usage.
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

    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "fitlens-table: %s: cannot open: %s\n", path, std::strerror(errno));
        return 1;
    }
    FitStore st;
    ScanResult r = scan_stream(f, nqn, st);
    std::fclose(f);
    if (!r.ok) {
        std::fprintf(stderr, "fitlens-table: %s: %s\n", path, r.reason.c_str());
        return 1;
    }
    if (summary)
        print_summary(st);
    else
        print_csv(st);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
