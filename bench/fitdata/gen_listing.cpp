// SPDX-License-Identifier: GPL-3.0-or-later
// gen_listing: writes a made-up fit listing of a chosen size for the benchmarks.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gen.h"

namespace {

// Turns the command line into a GenOptions and one output path, then has gen_listing fill that
// file. Options left out keep the defaults of the struct, and the file is opened only once the
// whole command line has been accepted, so a usage mistake leaves an existing file alone. The exit
// status is 2 for wrong usage, 1 for a failed open or write and 0 for success.
int usage() {
    std::fputs(
        "usage: gen_listing [--rows N] [--iterations N] [--lines N] [--niter N] [--dqn N] [--long-every N]\n"
        "                   [--exclude-every N] [--crlf] [--minimal] [--numbers plain|one-set|merged] OUT\n",
        stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    GenOptions o;
    const char* path = nullptr;
    for (int a = 1; a < argc; ++a) {
        std::string arg = argv[a];
        int* target = arg == "--rows"            ? &o.rows
                      : arg == "--iterations"    ? &o.iterations
                      : arg == "--lines"         ? &o.lines
                      : arg == "--niter"         ? &o.niter
                      : arg == "--dqn"           ? &o.dqn
                      : arg == "--long-every"    ? &o.long_every
                      : arg == "--exclude-every" ? &o.exclude_every
                                                 : nullptr;
        if (target) {
            // The next argument is taken as the value whatever it starts with, so --lines -1
            // works.
            if (++a >= argc) return usage();
            *target = std::atoi(argv[a]);
        } else if (arg == "--crlf") {
            o.crlf = true;
        } else if (arg == "--minimal") {
            o.minimal = true;
        } else if (arg == "--numbers") {
            const std::string kind = ++a < argc ? argv[a] : "";
            if (kind == "plain")
                o.numbers = GenOptions::Numbers::plain;
            else if (kind == "one-set")
                o.numbers = GenOptions::Numbers::one_set;
            else if (kind == "merged")
                o.numbers = GenOptions::Numbers::merged;
            else
                return usage();
        } else if (!path && arg[0] != '-') {
            // Taken once: a second plain argument falls through to usage.
            path = argv[a];
        } else {
            return usage();
        }
    }
    if (!path) return usage();
    // Binary mode keeps the line ends as generated, where a text stream on Windows would expand
    // each \n.
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::fprintf(stderr, "gen_listing: %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    bool ok = gen_listing(f, o);
    // fclose stands first so that it runs even after a failed write; it can also report an error
    // of its own.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "gen_listing: %s: write failed\n", path);
    return ok ? 0 : 1;
}
