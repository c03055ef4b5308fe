// SPDX-License-Identifier: GPL-3.0-or-later
// The scan's number rules for a table row's columns, shared by the scan and the reading of a row's extra
// figures; internal to fitdata_core.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace scancol {

inline bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// "%lf" from position `at`: skips white space, reads optional sign, digits with an optional point
// and an optional exponent. Returns the position after the number, or npos when none stands there
// (then `out` is not written). inf, nan and hexadecimal are not numbers here.
[[gnu::always_inline]] inline std::size_t scan_double(std::string_view s, std::size_t at, double& out) {
    static constexpr double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* const b = s.data();
    const char* const e = b + s.size();
    const char* p = b + at;
    while (p < e && is_space(*p)) ++p;
    const char* start = p;
    bool neg = false;
    if (p < e && (*p == '+' || *p == '-')) neg = *p++ == '-';
    const char* d = p;
    std::uint64_t m = 0;
    for (; p < e && is_digit(*p); ++p) m = m * 10 + static_cast<std::uint64_t>(*p - '0');
    long digits = p - d, frac = 0;
    if (p < e && *p == '.') {
        const char* f = ++p;
        for (; p < e && is_digit(*p); ++p) m = m * 10 + static_cast<std::uint64_t>(*p - '0');
        frac = p - f;
    }
    digits += frac;
    if (digits == 0) return std::string_view::npos;
    // Exact: with at most 15 digits and no exponent the value is m / 10^frac, both operands exact
    // doubles, and one IEEE division rounds it correctly, as strtod does.
    if (digits <= 15 && !(p < e && (*p == 'e' || *p == 'E'))) {
        double v = static_cast<double>(m) / pow10[frac];
        out = neg ? -v : v;
        return static_cast<std::size_t>(p - b);
    }
    // from_chars takes no leading '+'.
    const char* first = *start == '+' ? start + 1 : start;
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, e, v);
    if (ec == std::errc::result_out_of_range) {
        // Rare: let strtod give the overflow or underflow value the formatted scan gives.
        std::string copy(first, static_cast<std::size_t>(ptr - first));
        v = std::strtod(copy.c_str(), nullptr);
    } else if (ec != std::errc()) {
        return std::string_view::npos;
    }
    out = v;
    return static_cast<std::size_t>(ptr - b);
}

// Where a number for column `col` may start: the start of the blank-delimited token that covers the
// column (a wide or negative value begins before its column), else the column itself.
inline std::size_t token_start(std::string_view s, std::size_t col) {
    if (col >= s.size() || is_space(s[col])) return col;
    while (col > 0 && !is_space(s[col - 1])) --col;
    return col;
}

inline bool is_number_char(char c) {
    return is_digit(c) || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
}

// "%lf" for column `col`: the number of its blank-delimited token whose characters cover the column
// (fields of the listing can touch, "5-1234567.12345"); when the token holds text that is no number
// ("ERROR=12345678.25"), the run of number characters that covers the column.
// No number starts before `floor` (the end of a row's quantum-number area, whose last field may touch
// the first value).
inline std::size_t scan_at_column(std::string_view s, std::size_t col, double& out, std::size_t floor = 0) {
    if (col >= s.size()) return std::string_view::npos;
    if (is_space(s[col])) return scan_double(s, col, out);
    std::size_t from = std::max(token_start(s, col), std::min(floor, col));
    double v = 0;
    for (;;) {
        std::size_t after = scan_double(s, from, v);
        if (after == std::string_view::npos) break;
        if (after > col) {
            out = v;
            return after;
        }
        from = after;
    }
    from = col;
    while (from > floor && is_number_char(s[from - 1])) --from;
    return scan_double(s, from, out);
}

} // namespace scancol
