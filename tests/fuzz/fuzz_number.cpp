// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the number lexer over any text, checked against strtod in the C locale to the bit
// and to the character where it ends; and the number for a column, which must stay inside the text.
#include <bit>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "number_lex.h"

namespace {

void check(bool ok, const char* what, const std::string& text) {
    if (ok) return;
    std::fprintf(stderr, "number lexer: %s in \"%s\"\n", what, text.c_str());
    std::abort();
}

// What strtod reads that the listing's numbers never are: inf, nan and hexadecimal.
bool strtod_only(std::string_view t) {
    std::size_t i = t.empty() || (t[0] != '+' && t[0] != '-') ? 0 : 1;
    if (i >= t.size()) return false;
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(t[i])));
    if (c == 'i' || c == 'n') return true;
    return c == '0' && i + 1 < t.size() && (t[i + 1] == 'x' || t[i + 1] == 'X');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // strtod stops at a NUL; the lexer reads it as the character it is, which no number holds.
    const std::string upto_nul = text.substr(0, text.find('\0'));
    double v = 0;
    const std::size_t end = read_decimal(text, 0, v);
    char* strtod_end = nullptr;
    const double expected = decimal_beyond_range(upto_nul);
    (void)std::strtod(upto_nul.c_str(), &strtod_end); // where strtod ends (the locale is "C" here)
    const std::size_t strtod_len = static_cast<std::size_t>(strtod_end - upto_nul.c_str());
    if (!upto_nul.empty() && std::isspace(static_cast<unsigned char>(upto_nul[0]))) {
        check(end == std::string_view::npos, "a number after a blank", text);
    } else if (end == std::string_view::npos) {
        check(strtod_len == 0 || strtod_only(upto_nul), "no number where strtod finds one", text);
    } else if (!strtod_only(upto_nul)) {
        check(end == strtod_len, "the number's end", text);
        check(std::bit_cast<std::uint64_t>(v) == std::bit_cast<std::uint64_t>(expected), "the value", text);
    }
    if (size > 0) {
        const std::size_t col = data[0] % size;
        double c = 0;
        const std::size_t after = read_at_column(text, col, c, size > 1 ? data[1] % size : 0);
        check(after == std::string_view::npos || after <= size, "the column's number", text);
    }
    return 0;
}
