// SPDX-License-Identifier: GPL-3.0-or-later
// Doubles as text a person reads and a program reads back exactly.
#pragma once

#include <charconv>
#include <cmath>
#include <string>

// The shortest decimal that reads back as v (std::to_chars): 0.05, not 0.050000000000000003. Fixed
// notation where a listing's numbers live, so 0.0001 does not turn into 1e-04; exponent form beyond.
inline std::string shortest_number(double v) {
    char buf[400];
    const double a = std::fabs(v);
    const bool fixed = a == 0 || (a >= 1e-5 && a < 1e16);
    const auto r = std::to_chars(buf, buf + sizeof buf, v,
                                 fixed ? std::chars_format::fixed : std::chars_format::scientific);
    return std::string(buf, r.ptr);
}
