// SPDX-License-Identifier: GPL-3.0-or-later
// Writes made-up fit listings in the fitting program's layout, for the benchmarks.
#include "gen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Prints a listing straight to an open stream: a header, then for each iteration a table of rows
// with its parameter block and RMS lines, and at the end a value for each pair of parameters. The
// generators start from fixed seeds and run on from table to table, so the same options repeat the
// same listing. Residuals and RMS figures are divided by the iteration number, as if the fit were
// converging.
constexpr const char* table_marker =
    "                                        EXP.FREQ.  -  CALC.FREQ. -   DIFF.  - "
    "EXP.ERR.- EST.ERR.-AVG. CALC.FREQ. -  DIFF. - WT.";

// At five decimals these still fit their fields with a minus sign: -9999999.99999 fills all 14
// characters, -999.99999 takes 10 of 11.
constexpr double big_frequency = 9999999.99999, big_difference = 999.99999;

} // namespace

bool gen_listing(std::FILE* out, const GenOptions& o) {
    const char* eol = o.crlf ? "\r\n" : "\n";
    // Changes the header's count alone; the tables still follow o.rows, so the two can be made to
    // differ.
    int lines = o.lines < 0 ? o.rows : o.lines;
    int niter = o.niter < 0 ? o.iterations : o.niter;
    std::fprintf(out, "Made-up asymmetric top for the benchmarks              Thu Jan  1 00:00:00 2026%s",
                 eol);
    std::fprintf(out, "LINES REQUESTED=%5d NUMBER OF PARAMETERS=%3d NUMBER OF ITERATIONS=%3d%s", lines,
                 o.params, niter, eol);
    std::fprintf(out, "  MARQUARDT PARAMETER =0.0000E+000 max (OBS-CALC)/ERROR =1.0000E+003%s", eol);
    char buf[512];
    unsigned seed = 12345;
    std::uint64_t vary = 20261219; // the numbers of the kinds other than plain
    for (int it = 1; it <= o.iterations; ++it) {
        std::fprintf(out, "%s%s", table_marker, eol);
        for (int i = 1; i <= o.rows; ++i) {
            if (o.minimal) {
                std::fprintf(out, "1:%s", eol);
                continue;
            }
            if (o.exclude_every > 0 && i % o.exclude_every == 0)
                std::fprintf(out, " ***** NEXT LINE NOT USED IN FIT%s", eol);
            seed = seed * 1103515245u + 12345u;
            // The cast comes before the subtraction because unsigned arithmetic would wrap below
            // zero. The residual is at most 0.01 either way in the first table, 0.005 in the
            // second.
            double off = (static_cast<int>((seed >> 16) % 2001) - 1000) * 1e-5 / it;
            double mfs = 8000.0 + 9.75 * i;
            int n = snprintf(buf, sizeof buf, "%5d: ", i);
            // Blank columns pad the quantum numbers to at least 12 places of three characters, so
            // the frequencies start at the same column for any dqn up to 6. With dqn 3, row 100
            // begins 40, 50, 33.
            for (int k = 0; k < std::max(12, 2 * o.dqn); ++k)
                n += k < 2 * o.dqn ? snprintf(buf + n, sizeof buf - n, "%3d", (i / (k + 1)) % 60)
                                   : snprintf(buf + n, sizeof buf - n, "   ");
            // The field widths stay; what stands in them changes with the kind of numbers.
            int dec = 5, unc_dec = 5;
            double unc = 0.05, est = 0.01;
            if (o.numbers != GenOptions::Numbers::plain) {
                // Scales the top 53 bits, as many as a double holds exactly, to a value from 0 to
                // just under 1. As 1 is never reached, 3 * draw() cut to int is 0, 1 or 2.
                auto draw = [&vary] {
                    vary = vary * 6364136223846793005ULL + 1442695040888963407ULL;
                    return static_cast<double>(vary >> 11) * 0x1p-53;
                };
                const double sign = draw() < 0.5 ? -1 : 1;
                if (o.numbers == GenOptions::Numbers::one_set) {
                    mfs = std::round((20000 + 380000 * draw()) * 1e4) / 1e4;
                    off = sign * 0.15 * draw() / it;
                    // The second draw halves the remaining 40%, so 0.1 and 0.02 each take about
                    // 20% of the rows.
                    unc = draw() < 0.6 ? 0.05 : draw() < 0.5 ? 0.1 : 0.02;
                    est = 0.001 + 0.02 * draw();
                } else {
                    const int set = static_cast<int>(3 * draw());
                    dec = 4 + set;
                    unc_dec = 3 + set;
                    unc = set == 0 ? 0.005 : set == 1 ? 0.05 : 0.1;
                    mfs = std::pow(10.0, 3 + static_cast<int>(3 * draw())) * (1 + 8.9 * draw());
                    off = sign * std::pow(10.0, -3 + static_cast<int>(5 * draw())) * draw() / it;
                    est = 0.0001 + 0.2 * draw();
                }
            }
            // The fitting program holds the calculated frequency and the residual to what their fields
            // take (bigfMW, bigdMW); the measured frequency is printed as it is, 8 integer digits filling
            // its field.
            const double cfs = std::clamp(mfs - off, -big_frequency, big_frequency);
            off = std::clamp(off, -big_difference, big_difference);
            n += snprintf(buf + n, sizeof buf - n, "%14.*f%14.*f%11.*f%11.*f%10.*f", dec, mfs, dec, cfs, dec,
                          off, unc_dec, unc, dec, est);
            if (o.long_every > 0 && i % o.long_every == 0)
                n += snprintf(buf + n, sizeof buf - n, "%14.*f%11.*f%7.4f", dec,
                              std::clamp(mfs - off / 2, -big_frequency, big_frequency), dec, off / 2, 0.5);
            std::fprintf(out, "%s%s", buf, eol);
        }
        // Counts the multiples of exclude_every up to rows: 1000 rows at 50 give 20.
        std::fprintf(out, "   %d Lines rejected from fit%s",
                     o.exclude_every > 0 ? o.rows / o.exclude_every : 0, eol);
        std::fprintf(out, "NORMALIZED DIAGONAL:%s", eol);
        std::fprintf(out, "    1  1.00000E+000    2  7.58985E-001    3  4.55046E-001%s", eol);
        std::fprintf(out, "MARQUARDT PARAMETER = 0, TRUST EXPANSION = 1.00%s", eol);
        std::fprintf(out,
                     "                                NEW PARAMETER (EST. ERROR) -- CHANGE THIS ITERATION%s",
                     eol);
        for (int p = 1; p <= o.params; ++p)
            std::fprintf(out, "%4d%14d%11s%17.4f(%3d)%-4s%13.4f%-4s%s", p, 10000 * p,
                         p % 2 ? "A-(B+C)/2" : "-DJ", 1000.0 * p + 1.0 / it, 10 + p, p % 3 ? "" : "E-03",
                         0.5 / it, p % 3 ? "" : "E-03", eol);
        std::fprintf(out, " MICROWAVE AVG =%16.6f MHz, IR AVG =        0.00000%s", 0.001 / it, eol);
        std::fprintf(out, " MICROWAVE RMS =%16.6f MHz, IR RMS =        0.00000%s", 0.1 / it, eol);
        std::fprintf(out, " END OF ITERATION %2d OLD, NEW RMS ERROR=%15.5f %15.5f%s", it, 2.0 / it, 1.0 / it,
                     eol);
    }
    int triples = 0;
    // Ordered pairs, eight to a line: 8 parameters give 56 values in seven full lines, while 4
    // give 12 and need the line end below.
    for (int i = 1; i <= o.params; ++i)
        for (int j = 1; j <= o.params; ++j)
            if (i != j) std::fprintf(out, "%3d%3d%10.6f%s", i, j, 0.5 / (i + j), ++triples % 8 ? "" : eol);
    if (triples % 8) std::fputs(eol, out);
    std::fprintf(out, "Made-up asymmetric top for the benchmarks              Thu Jan  1 00:00:00 2026%s",
                 eol);
    // Flushing brings out errors still hidden by buffering; ferror covers the earlier prints,
    // whose results are ignored. The stream stays open for the caller.
    return std::fflush(out) == 0 && !std::ferror(out);
}
