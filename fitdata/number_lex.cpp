// SPDX-License-Identifier: GPL-3.0-or-later
// The lexer's rare paths: numbers beyond the double range, and the number for a column.
#include "number_lex.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

double decimal_beyond_range(std::string_view t) {
    // strtod rounds as from_chars does and also gives the subnormals and the over- and underflow
    // values; in the C locale, whatever the program's.
    static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string copy(t);
    return c_locale ? strtod_l(copy.c_str(), nullptr, c_locale) : std::strtod(copy.c_str(), nullptr);
}

namespace {

// Where a number for column `col` may start: the start of the blank-delimited token that covers the
// column (a wide or negative value begins before its column), else the column itself.
std::size_t token_start(std::string_view s, std::size_t col) {
    if (col >= s.size() || is_number_space(s[col])) return col;
    while (col > 0 && !is_number_space(s[col - 1])) --col;
    return col;
}

bool is_number_char(char c) {
    return is_decimal_digit(c) || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
}

} // namespace

std::size_t read_at_column(std::string_view s, std::size_t col, double& out, std::size_t floor) {
    if (col >= s.size()) return std::string_view::npos;
    if (is_number_space(s[col])) return read_number(s, col, out);
    std::size_t from = std::max(token_start(s, col), std::min(floor, col));
    double v = 0;
    for (;;) {
        std::size_t after = read_number(s, from, v);
        if (after == std::string_view::npos) break;
        if (after > col) {
            out = v;
            return after;
        }
        from = after;
    }
    from = col;
    while (from > floor && is_number_char(s[from - 1])) --from;
    return read_number(s, from, out);
}
