// SPDX-License-Identifier: GPL-3.0-or-later
// The quantum-number count a listing's rows were written with, from the places of their fields.
#include "guess_nqn.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::string_view header_marker = "LINES REQUESTED=";
constexpr std::string_view old_header_marker = "LINES REQUESTED =";
constexpr std::string_view table_marker = "EXP.FREQ.  -  CALC.FREQ. -   DIFF.  - EXP.ERR.- EST.ERR.";
constexpr std::string_view exclusion_marker = "***** NEXT LINE NOT USED IN FIT";

// As the scan: a listing without a header in this many lines is not a listing.
constexpr int header_search_lines = 5000;

// Every row of one listing is written with the same count: this many tell it as well as all of them,
// and a load of a million rows is not read twice.
constexpr int rows_read = 10000;

// The fields' area below 7 quantum numbers per state, and the measured frequency's width.
constexpr std::size_t short_area = 36;
constexpr std::size_t freq_width = 14;

bool contains(std::string_view s, std::string_view what) {
    return s.find(what) != std::string_view::npos;
}

bool blank(char c) {
    return c == ' ' || c == '\t';
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// The colon after a row's line number ("   12:"), or npos for a line that is no row.
std::size_t colon_of(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && blank(s[i])) ++i;
    const std::size_t digits = i;
    while (i < s.size() && digit(s[i])) ++i;
    if (i == digits || i >= s.size() || s[i] != ':') return std::string_view::npos;
    return i;
}

enum class Field { blank, number, other };

// One 3-character field as "%3d" writes a number: blanks, an optional minus, digits to its end.
Field field_at(std::string_view s, std::size_t at) {
    std::string_view f = at < s.size() ? s.substr(at, 3) : std::string_view();
    std::size_t i = 0;
    while (i < f.size() && f[i] == ' ') ++i;
    if (i == 3) return Field::blank;
    if (f.size() < 3) return Field::other;
    if (f[i] == '-') ++i;
    if (i == 3) return Field::other;
    for (; i < 3; ++i)
        if (!digit(f[i])) return Field::other;
    return Field::number;
}

std::string quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// A row as the listing names it: its own line number with the colon ("12:").
std::string row_name(std::string_view row, std::size_t colon) {
    std::size_t i = 0;
    while (i < colon && blank(row[i])) ++i;
    return "the row " + quoted(row.substr(i, colon + 1 - i));
}

template <class Next> NqnGuess guess(Next next) {
    NqnGuess g;
    std::string_view line;
    long number = 0; // of the line last read, from 1
    bool old_layout = false;
    for (bool header = false;;) {
        if (!next(line)) {
            g.reason = header ? "it has no line table (no \"EXP.FREQ.  -  CALC.FREQ.\" heading)"
                              : "it has no \"LINES REQUESTED=\" header: not a fit listing";
            return g;
        }
        ++number;
        if (header) {
            if (contains(line, table_marker)) break;
        } else if (contains(line, header_marker) || contains(line, old_header_marker)) {
            header = true;
            old_layout = !contains(line, header_marker);
        } else if (number >= header_search_lines) {
            g.reason = "no header (\"LINES REQUESTED=\") in its first " +
                       std::to_string(header_search_lines) + " lines: not a fit listing";
            return g;
        }
    }
    std::string first; // the first row that had quantum numbers, for a message
    long first_number = 0;
    std::string why;
    while (g.rows < rows_read && next(line)) {
        ++number;
        if (contains(line, exclusion_marker)) continue;
        const std::size_t colon = colon_of(line);
        if (colon == std::string_view::npos) break;
        ++g.rows;
        const int n = row_nqn(line, colon, old_layout, why);
        if (n < 0) {
            g.nqn = -1;
            g.reason = row_name(line, colon) + " (line " + std::to_string(number) +
                       " of the file) fits no count: " + why;
            return g;
        }
        if (n == 0) continue;
        if (g.nqn < 0) {
            g.nqn = n;
            first = row_name(line, colon);
            first_number = number;
        } else if (n != g.nqn) {
            g.reason = "its rows fit different counts: " + first + " (line " + std::to_string(first_number) +
                       ") fits " + std::to_string(g.nqn) + ", " + row_name(line, colon) + " (line " +
                       std::to_string(number) + ") fits " + std::to_string(n);
            g.nqn = -1;
            return g;
        }
    }
    if (g.rows == 0)
        g.reason = "its first line table has no rows";
    else if (g.nqn < 0)
        g.reason = "no row of its first line table has quantum numbers";
    return g;
}

} // namespace

int row_nqn(std::string_view row, std::size_t colon, bool old_layout, std::string& why) {
    const std::size_t from = colon + (old_layout ? 1 : 2);
    // The measured frequency is the first number after the colon with a decimal point.
    std::size_t start = colon + 1, end = start;
    for (;;) {
        start = end;
        while (start < row.size() && blank(row[start])) ++start;
        if (start >= row.size()) {
            why = "it has no measured frequency";
            return -1;
        }
        end = start;
        while (end < row.size() && !blank(row[end])) ++end;
        if (row.substr(start, end - start).find('.') != std::string_view::npos) break;
    }
    // A number wider than its field moves the field's end, not its start.
    const std::size_t width = std::max(freq_width, end - start);
    const std::size_t area = end >= from + width ? end - from - width : 0;
    if (area < short_area || area % 6 != 0) {
        why = "its measured frequency ends " + std::to_string(end - colon) +
              " characters after the colon, where no count of quantum numbers puts it";
        return -1;
    }
    const std::size_t fields = area / 3;
    std::size_t filled = 0;
    while (filled < fields && field_at(row, from + 3 * filled) == Field::number) ++filled;
    for (std::size_t k = filled; k < fields; ++k) {
        const Field f = field_at(row, from + 3 * k);
        if (f == Field::blank && area == short_area) continue;
        why = "its quantum-number field " + std::to_string(k + 1) + " holds " +
              quoted(row.substr(from + 3 * k, 3)) +
              (f == Field::blank ? " between numbers" : ", not a number");
        return -1;
    }
    if (filled % 2 != 0) {
        why = "it has " + std::to_string(filled) + " quantum numbers, not the same count for both states";
        return -1;
    }
    return static_cast<int>(filled / 2);
}

NqnGuess guess_nqn_text(std::string_view text) {
    return guess([&text](std::string_view& line) {
        if (text.empty()) return false;
        const std::size_t nl = text.find('\n');
        line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
    });
}

NqnGuess guess_nqn_stream(std::FILE* file) {
    // Rows are far shorter than this; a longer line is read in pieces, each taken as a line.
    char buf[4096];
    int error = 0;
    NqnGuess g = guess([&](std::string_view& line) {
        errno = 0;
        if (!std::fgets(buf, sizeof buf, file)) {
            if (std::ferror(file)) error = errno != 0 ? errno : EIO;
            return false;
        }
        line = std::string_view(buf);
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
    });
    if (error != 0) {
        g.nqn = -1;
        g.reason = std::string("read error: ") + std::strerror(error);
    }
    return g;
}
