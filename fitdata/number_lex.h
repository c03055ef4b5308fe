// SPDX-License-Identifier: GPL-3.0-or-later
// Reading numbers out of a listing's text: the one lexer of the line tables and of the fit's figures.
//
// A decimal is an optional sign, digits with an optional point (one digit at least, before or after
// it) and an optional exponent: 'e' or 'E', an optional sign and one digit at least (a letter without
// digits after it is not part of the number). Each is rounded once to the nearest double, whatever the
// C locale; beyond the double range it reads as strtod reads it: a signed infinity, a subnormal or a
// signed zero. The fitting program prints no other kind, so "inf", "nan", "*****", hexadecimal and a
// Fortran 'D' exponent are no numbers here. Counts and integers are exact within their type and clamp
// to its bounds beyond it. Nothing here reads past the text given, allocates on the common path or
// overflows whatever the input.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <system_error>
#include <type_traits>

// Exponents are held to +-exponent_bound: a line holds at most a few hundred digits, so a decimal with
// a larger exponent is an infinity or a zero either way.
constexpr int exponent_bound = 100000;

inline bool is_decimal_digit(char c) {
    return c >= '0' && c <= '9';
}

// What "%d" and "%lf" skip before a number: blank, tab, line feed, vertical tab, form feed, return.
inline bool is_number_space(char c) {
    return c == ' ' || static_cast<unsigned char>(c - '\t') < 5;
}

// The decimal text `t` (see above; std::from_chars found it beyond the double range), rounded as
// strtod rounds it in the C locale: a subnormal, a signed zero or a signed infinity.
double decimal_beyond_range(std::string_view t);

// The digits at i as a count of type Int (unsigned or not): exact up to Int's largest value, which any
// larger count reads as. Returns the position after the digits, or npos (`out` untouched) when none
// stands at i.
template <class Int> std::size_t read_count(std::string_view s, std::size_t i, Int& out) {
    static_assert(std::is_integral_v<Int>);
    constexpr Int most = std::numeric_limits<Int>::max();
    const std::size_t first = i;
    Int v = 0;
    for (; i < s.size() && is_decimal_digit(s[i]); ++i) {
        const Int d = static_cast<Int>(s[i] - '0');
        v = v > (most - d) / 10 ? most : static_cast<Int>(v * 10 + d);
    }
    if (i == first) return std::string_view::npos;
    out = v;
    return i;
}

// An optionally signed integer at i ('+' or '-', then digits), clamped to Int's range. Returns the
// position after it, or npos (`out` untouched) when none stands at i.
template <class Int> std::size_t read_integer(std::string_view s, std::size_t i, Int& out) {
    static_assert(std::is_integral_v<Int> && std::is_signed_v<Int>);
    const bool neg = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    unsigned long long m = 0;
    const std::size_t end = read_count(s, i, m);
    if (end == std::string_view::npos) return end;
    using Mag = std::make_unsigned_t<Int>;
    constexpr auto most = static_cast<unsigned long long>(std::numeric_limits<Int>::max());
    if (neg)
        out = m > most ? std::numeric_limits<Int>::min() : static_cast<Int>(-static_cast<Int>(m));
    else
        out = m > most ? std::numeric_limits<Int>::max() : static_cast<Int>(static_cast<Mag>(m));
    return end;
}

// The exponent at i: 'e' or 'E', an optional sign and digits, its value held to +-exponent_bound.
// Returns the position after it, or npos (`out` untouched) when no exponent stands at i.
inline std::size_t read_exponent(std::string_view s, std::size_t i, int& out) {
    if (i >= s.size() || (s[i] != 'e' && s[i] != 'E')) return std::string_view::npos;
    ++i;
    const bool neg = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    int mag = 0;
    const std::size_t end = read_count(s, i, mag);
    if (end == std::string_view::npos) return end;
    mag = mag > exponent_bound ? exponent_bound : mag;
    out = neg ? -mag : mag;
    return end;
}

// The decimal at i (no blanks skipped), rounded once to the nearest double. Returns the position after
// it, or npos (`out` untouched) when none stands at i.
[[gnu::always_inline]] inline std::size_t read_decimal(std::string_view s, std::size_t i, double& out) {
    static constexpr double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* const b = s.data();
    const char* const e = b + s.size();
    const char* const start = b + i;
    const char* p = start;
    bool neg = false;
    if (p < e && (*p == '+' || *p == '-')) neg = *p++ == '-';
    const char* d = p;
    // Wraps (harmlessly: it is then not used) beyond 19 digits.
    std::uint64_t m = 0;
    for (; p < e && is_decimal_digit(*p); ++p) m = m * 10 + static_cast<std::uint64_t>(*p - '0');
    long digits = p - d, frac = 0;
    if (p < e && *p == '.') {
        const char* f = ++p;
        for (; p < e && is_decimal_digit(*p); ++p) m = m * 10 + static_cast<std::uint64_t>(*p - '0');
        frac = p - f;
    }
    digits += frac;
    if (digits == 0) return std::string_view::npos;
    const char* end = p;
    int exp = 0;
    if (p < e && (*p == 'e' || *p == 'E')) {
        const std::size_t x = read_exponent(s, static_cast<std::size_t>(p - b), exp);
        if (x != std::string_view::npos) end = b + x;
    }
    // Exact: with at most 15 digits m is an exact double, and so is 10^k up to k = 22; one IEEE
    // multiplication or division rounds m * 10^k correctly, as strtod does.
    const long k = exp - frac;
    if (digits <= 15 && k >= -22 && k <= 22) {
        const double v = k < 0 ? static_cast<double>(m) / pow10[-k] : static_cast<double>(m) * pow10[k];
        out = neg ? -v : v;
        return static_cast<std::size_t>(end - b);
    }
    // from_chars takes no leading '+'.
    const char* first = *start == '+' ? start + 1 : start;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(first, end, v);
    if (ptr != end) return std::string_view::npos;
    if (ec == std::errc::result_out_of_range)
        v = decimal_beyond_range(std::string_view(first, static_cast<std::size_t>(end - first)));
    else if (ec != std::errc())
        return std::string_view::npos;
    out = v;
    return static_cast<std::size_t>(end - b);
}

// The decimal after blanks from i (is_number_space), as "%lf" reads it. Returns the position after it,
// or npos (`out` untouched) when none stands there.
[[gnu::always_inline]] inline std::size_t read_number(std::string_view s, std::size_t i, double& out) {
    while (i < s.size() && is_number_space(s[i])) ++i;
    return read_decimal(s, i, out);
}

// The number for column `col` of a line whose fields are set in columns: the decimal of the
// blank-delimited token whose characters cover the column (fields can touch, "5-1234567.12345", and a
// value wider than its column begins before it); when the token holds text that is no number
// ("ERROR=12345678.25"), the run of number characters that covers the column; at a blank column, the
// decimal after the blanks. No number starts before `floor` (the end of a row's quantum-number area,
// whose last field may touch the first value). Returns the position after it, or npos.
std::size_t read_at_column(std::string_view s, std::size_t col, double& out, std::size_t floor = 0);
