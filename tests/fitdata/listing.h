// SPDX-License-Identifier: GPL-3.0-or-later
// Builds small fit listings in the fitting program's layout for the fit data tests.
#pragma once

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace listing {

inline std::string fmt(const char* f, double v) {
    char b[64];
    std::snprintf(b, sizeof b, f, v);
    return b;
}

// One table row: line number, quantum numbers (padded to 12 fields of 3 characters), then EXP.FREQ.,
// CALC.FREQ., DIFF., EXP.ERR., EST.ERR. (103 characters with six fields or fewer); `blend` adds
// AVG. CALC.FREQ., DIFF. and WT. (135 characters).
struct Row {
    int n = 1;
    std::vector<int> qn;
    double mfs = 0, cfs = 0, diff = 0, err = 0.05;
    bool blend = false;
    double avg = 0, avgdiff = 0;
};

inline std::string row(const Row& r) {
    char b[32];
    std::snprintf(b, sizeof b, "%5d: ", r.n);
    std::string s = b;
    for (std::size_t k = 0; k < std::max<std::size_t>(12, r.qn.size()); ++k) {
        std::snprintf(b, sizeof b, "%3d", k < r.qn.size() ? r.qn[k] : 0);
        s += k < r.qn.size() ? std::string(b) : std::string("   ");
    }
    s += fmt("%14.5f", r.mfs) + fmt("%14.5f", r.cfs) + fmt("%11.5f", r.diff) + fmt("%11.5f", r.err) +
         fmt("%10.5f", 0.0);
    if (r.blend) s += fmt("%14.5f", r.avg) + fmt("%11.5f", r.avgdiff) + fmt("%7.4f", 0.5);
    return s;
}

inline std::string header(int lines, int params, int iters) {
    char b[128];
    std::snprintf(b, sizeof b, "LINES REQUESTED=%5d NUMBER OF PARAMETERS=%3d NUMBER OF ITERATIONS=%3d", lines,
                  params, iters);
    return b;
}

inline const char* marker() {
    return "                                        EXP.FREQ.  -  CALC.FREQ. -   DIFF.  - EXP.ERR.- "
           "EST.ERR.-AVG. CALC.FREQ. -  DIFF. - WT.";
}

inline const char* excluded() {
    return " ***** NEXT LINE NOT USED IN FIT";
}

inline std::string rms_line(double rms) {
    return " MICROWAVE RMS =" + fmt("%16.6f", rms) + " MHz, IR RMS =        0.00000";
}

inline std::string sigma_line(int it, double old_err, double new_err) {
    char b[128];
    std::snprintf(b, sizeof b, " END OF ITERATION %2d OLD, NEW RMS ERROR=%15.5f %15.5f", it, old_err,
                  new_err);
    return b;
}

// One table of two million "1:" rows (6 MB), whose tables need gigabytes when read with 100 quantum
// numbers per state; its RMS pair reads as rms 0.5 and sigma 2.
inline std::string out_of_memory_listing() {
    constexpr int rows = 2000000;
    std::string s = header(rows, 8, 1) + "\n" + marker() + "\n";
    s.reserve(s.size() + 3 * rows + 200);
    for (int i = 0; i < rows; ++i) s += "1:\n";
    return s + rms_line(0.5) + "\n" + sigma_line(1, 2.0, 1.0) + "\n";
}

// Joins lines with `eol` after each.
inline std::string join(std::initializer_list<std::string> lines, const char* eol = "\n") {
    std::string s;
    for (const std::string& l : lines) s += l + eol;
    return s;
}

} // namespace listing
