// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: parameter rows built from the input ("   4   200   -DJ   -6.6029( 32)E-03   -0.1029E-03"
// with numbers of any length and exponents of any size) read by parse_param_row, each number checked
// against a plain strtod reading of the same text, to the bit. The whole input is also read as one row,
// which must not crash.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fitinfo.h"
#include "store.h"

namespace {

void check(bool ok, const char* what, const std::string& row) {
    if (ok) return;
    std::fprintf(stderr, "parse_param_row: %s differs from strtod in the row \"%s\"\n", what, row.c_str());
    std::abort();
}

bool same(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

std::string digits(FuzzedDataProvider& in, std::size_t max) {
    std::string s(in.ConsumeIntegralInRange<std::size_t>(0, max), '0');
    for (char& c : s) c = static_cast<char>('0' + in.ConsumeIntegralInRange(0, 9));
    return s;
}

// "E-03", "e+2147483648", ... or nothing; `exp` is its value, saturated where it cannot matter.
std::string exponent(FuzzedDataProvider& in, long long& exp) {
    exp = 0;
    if (!in.ConsumeBool()) return {};
    std::string s(1, in.ConsumeBool() ? 'E' : 'e');
    const int sign = in.ConsumeIntegralInRange(0, 2);
    if (sign == 1) s += '-';
    if (sign == 2) s += '+';
    std::string d = digits(in, 24);
    if (d.empty()) d = "0";
    for (char c : d) exp = std::min(exp * 10 + (c - '0'), 1000000000LL);
    if (sign == 1) exp = -exp;
    return s + d;
}

// A decimal with at least one digit: optional sign, digits, an optional point and digits.
std::string decimal(FuzzedDataProvider& in, std::size_t max, int& decimals) {
    std::string s;
    if (in.ConsumeBool()) s += in.ConsumeBool() ? '-' : '+';
    std::string whole = digits(in, max), frac;
    decimals = 0;
    const bool point = in.ConsumeBool();
    if (point) {
        frac = digits(in, max);
        decimals = static_cast<int>(frac.size());
    }
    if (whole.empty() && frac.empty()) whole = "1";
    return s + whole + (point ? "." + frac : std::string());
}

double strtod_of(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        FitParam any;
        (void)parse_param_row(std::string_view(reinterpret_cast<const char*>(data), size), any);
    }
    FuzzedDataProvider in(data, size);
    const int index = in.ConsumeIntegralInRange(0, 99999);
    const long long code = in.ConsumeIntegralInRange(-999999999999LL, 999999999999LL);
    std::string label = in.ConsumeBool() ? "-DJ" : "A-(B+C)/2";
    if (in.ConsumeBool()) label = "E(0)";

    int decimals = 0, change_decimals = 0;
    const std::string value = decimal(in, 400, decimals);
    long long exp = 0, change_exp = 0;
    const std::string exp_text = exponent(in, exp);
    std::string err = digits(in, 400);
    if (err.empty()) err = "0";
    const std::string err_blanks(in.ConsumeIntegralInRange(0, 3), ' ');
    const std::string change = decimal(in, 400, change_decimals) + exponent(in, change_exp);

    const std::string row = std::to_string(index) + " " + std::to_string(code) + " " + label + "   " + value +
                            "(" + err_blanks + err + ")" + exp_text + "   " + change;
    FitParam p;
    check(parse_param_row(row, p), "the row's reading", row);
    check(!p.not_a_number, "a row with numbers", row);
    check(p.index == index && p.code == code && p.label == label, "index, code or label", row);
    check(same(p.value, strtod_of(value + exp_text)), "the value", row);
    // The error counts units of the value's last decimal, in the value's exponent.
    check(same(p.error, strtod_of(err + "e" + std::to_string(exp - decimals))), "the error", row);
    check(same(p.change, strtod_of(change)), "the change", row);
    return 0;
}
