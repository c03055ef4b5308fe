// SPDX-License-Identifier: GPL-3.0-or-later
// Writing text tables as LaTeX tabulars.
#include "latex.h"

#include <cctype>

#include "fit_figures.h"

namespace inspect {
namespace {

// Turns a text table into a LaTeX tabular whose numbers line up on the decimal point.
// latex_tabular first runs split_figure over the body cells to decide which columns hold figures,
// then runs it again while writing, putting the two halves into a right- and a left-aligned
// column. Whatever is not split goes through latex_escape instead, so each cell takes exactly one
// of the two paths. parameter_table prepares such a table from fit parameters and leaves all LaTeX
// to latex_tabular.
constexpr std::string_view unicode_minus = "\u2212";

bool digit(char c) {
    // The cast matters because isdigit is undefined for negative values, which the bytes of UTF-8
    // text can be where char is signed.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

std::string latex_escape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The minus takes several bytes in UTF-8, so it is matched as a whole before the switch
        // looks at single bytes. substr shortens itself near the end of the text, so this cannot
        // read past it.
        if (text.substr(i, unicode_minus.size()) == unicode_minus) {
            out += "$-$";
            // One less than its length, as the loop adds the last step.
            i += unicode_minus.size() - 1;
            continue;
        }
        const char c = text[i];
        switch (c) {
        case '\\':
            out += "\\textbackslash{}";
            break;
        case '{':
        case '}':
        case '$':
        case '&':
        case '#':
        case '_':
        case '%':
            out += '\\';
            out += c;
            break;
        case '^':
            out += "\\textasciicircum{}";
            break;
        case '~':
            out += "\\textasciitilde{}";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Reads sign, digits, error and exponent from left to right with i as the shared position. out is
// written only once the whole cell has been accepted, so a false result leaves it as it was.
bool split_figure(std::string_view s, SplitFigure& out) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    std::string sign;
    if (s.substr(0, unicode_minus.size()) == unicode_minus) {
        sign = "-";
        s.remove_prefix(unicode_minus.size());
    } else if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        // A plus sign is accepted but not printed.
        if (s.front() == '-') sign = "-";
        s.remove_prefix(1);
    }
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < s.size() && digit(s[i])) ++i;
        return s.substr(from, i - from);
    };
    const std::string_view whole = digits();
    std::string_view frac;
    bool point = false;
    if (i < s.size() && s[i] == '.') {
        point = true;
        ++i;
        frac = digits();
    }
    // One side of the point is enough: "5." and ".5" are figures, "." is not.
    if (whole.empty() && frac.empty()) return false;
    std::string error;
    if (i < s.size() && s[i] == '(') {
        ++i;
        const std::size_t from = i;
        while (i < s.size() && (digit(s[i]) || s[i] == '.' || s[i] == ' ')) ++i;
        if (i >= s.size() || s[i] != ')' || i == from) return false;
        for (char c : s.substr(from, i - from))
            if (c != ' ') error += c;
        ++i;
    }
    std::string exponent;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        ++i;
        bool negative = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
        std::string_view e = digits();
        if (e.empty()) return false;
        while (e.size() > 1 && e.front() == '0') e.remove_prefix(1);
        // Leading zeros are gone by now, so "E-03" gives a power of -3, while "E+00" has shrunk to
        // "0" and adds no factor.
        if (e != "0") exponent = "\\times10^{" + std::string(negative ? "-" : "") + std::string(e) + "}";
    }
    // Anything left over, such as a unit after the number, makes the cell text.
    if (i != s.size()) return false;
    // An empty whole part is written as 0, so ".5" becomes "$0$" and "$.5$".
    out.whole = "$" + sign + (whole.empty() ? std::string("0") : std::string(whole)) + "$";
    std::string tail = (point ? "." + std::string(frac) : std::string()) +
                       (error.empty() ? std::string() : "(" + error + ")") + exponent;
    // Error and exponent stay in the right half even without a point: "12(3)E+02" gives "$12$" and
    // "$(3)\times10^{2}$". A bare integer leaves this half empty.
    out.fraction = tail.empty() ? std::string() : "$" + tail + "$";
    return true;
}

std::string latex_tabular(const TextTable& table) {
    std::size_t columns = table.header.size();
    // The widest row sets the column count; shorter rows are filled with empty cells.
    for (const auto& row : table.rows) columns = std::max(columns, row.size());
    const auto cell = [](const std::vector<std::string>& row, std::size_t c) -> std::string_view {
        return c < row.size() ? std::string_view(row[c]) : std::string_view();
    };
    std::vector<bool> figures(columns, false);
    for (std::size_t c = 0; c < columns; ++c) {
        // A column of text with a stray number in it stays text; one odd cell in a column of
        // figures (a parameter the listing gave no number for) spans both halves.
        std::size_t odd = 0, filled = 0;
        SplitFigure f;
        for (const auto& row : table.rows) {
            const std::string_view v = cell(row, c);
            if (v.find_first_not_of(' ') == std::string_view::npos) continue;
            ++filled;
            odd += split_figure(v, f) ? 0 : 1;
        }
        // Figures must be more than half of the filled cells: one odd cell in three still makes a
        // figure column (2 < 3), one in two does not (2 < 2).
        figures[c] = filled > 0 && odd * 2 < filled;
    }
    std::string layout;
    for (std::size_t c = 0; c < columns; ++c) layout += figures[c] ? "r@{}l" : "l";
    std::string out = "\\begin{tabular}{" + layout + "}\n\\hline\n";
    const auto write_row = [&](const std::vector<std::string>& row, bool header) {
        // A figure column occupies two columns of the layout, so each branch for it must write one
        // inner " & " or a \multicolumn over both; otherwise the later cells of the row would
        // shift.
        for (std::size_t c = 0; c < columns; ++c) {
            if (c > 0) out += " & ";
            const std::string_view v = cell(row, c);
            SplitFigure f;
            if (!figures[c])
                out += latex_escape(v);
            else if (!header && split_figure(v, f))
                out += f.whole + " & " + f.fraction;
            else if (v.find_first_not_of(' ') == std::string_view::npos)
                out += " & ";
            else
                out += "\\multicolumn{2}{c}{" + latex_escape(v) + "}";
        }
        out += " \\\\\n";
    };
    write_row(table.header, true);
    out += "\\hline\n";
    for (const auto& row : table.rows) write_row(row, false);
    out += "\\hline\n\\end{tabular}\n";
    return out;
}

TextTable parameter_table(std::span<const FitParam> params) {
    TextTable t;
    t.header = {"Parameter", "Value"};
    // Names are made from the whole list at once, because a label shared by several parameters
    // needs telling apart.
    const std::vector<std::string> names = param_names(params);
    for (std::size_t k = 0; k < params.size(); ++k) {
        const FitParam& p = params[k];
        std::string v = p.written;
        // Only the parentheses go, so "5490.000000000(0)" keeps its decimals and any exponent
        // after them.
        if (!p.not_a_number && p.error == 0) {
            const std::size_t open = v.find('('), close = v.find(')');
            if (open != std::string::npos && close != std::string::npos && close > open)
                v.erase(open, close - open + 1);
        }
        t.rows.push_back({names[k], v});
    }
    return t;
}

} // namespace inspect
