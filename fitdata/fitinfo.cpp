// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the fit's parameters, per-iteration figures and correlations from the lines of a listing.
#include "fitinfo.h"

#include "number_lex.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t npos = std::string_view::npos;

constexpr std::string_view param_heading = "NEW PARAMETER (EST. ERROR) -- CHANGE THIS ITERATION";
constexpr std::string_view rejected_text = "Lines rejected from fit";
constexpr std::string_view diverging_text = "Fit Diverging: restore parameters";
constexpr std::string_view marquardt_text = "MARQUARDT PARAMETER";
constexpr std::string_view header_only_text = "(OBS-CALC)";
constexpr std::string_view trust_text = "TRUST EXPANSION";
constexpr std::string_view mw_avg_text = "MICROWAVE AVG";
constexpr std::string_view ir_avg_text = "IR AVG";
constexpr std::string_view mw_rms_text = "MICROWAVE RMS";
constexpr std::string_view ir_rms_text = "IR RMS";
constexpr std::string_view end_text = "END OF ITERATION";

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t skip_blanks(std::string_view s, std::size_t i) {
    while (i < s.size() && is_blank(s[i])) ++i;
    return i;
}

bool blank_or_end(std::string_view s, std::size_t i) {
    return i >= s.size() || is_blank(s[i]);
}

std::string_view trim(std::string_view s) {
    std::size_t b = skip_blanks(s, 0), e = s.size();
    while (e > b && is_blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// The whole of `t` as one decimal (number_lex.h); false when `t` is anything else.
bool to_double(std::string_view t, double& out) {
    double v = 0;
    if (read_decimal(t, 0, v) != t.size()) return false;
    out = v;
    return true;
}

// The figure in "<key> = <number>"; empty when the key or its number is missing.
std::optional<double> figure(std::string_view s, std::string_view key) {
    std::size_t k = s.find(key);
    if (k == npos) return std::nullopt;
    std::size_t i = skip_blanks(s, k + key.size());
    double v = 0;
    if (i >= s.size() || s[i] != '=' || read_number(s, i + 1, v) == npos) return std::nullopt;
    return v;
}

// One correlation index: blanks, digits, then a blank or the end of the line.
std::size_t scan_index(std::string_view s, std::size_t i, int& out) {
    i = skip_blanks(s, i);
    std::size_t e = read_count(s, i, out);
    return e != npos && blank_or_end(s, e) ? e : npos;
}

// One correlation coefficient: a number with a decimal point, then a blank or the end of the line.
std::size_t scan_coefficient(std::string_view s, std::size_t i, double& out) {
    i = skip_blanks(s, i);
    double v = 0;
    std::size_t e = read_decimal(s, i, v);
    if (e == npos || !blank_or_end(s, e) || s.substr(i, e - i).find('.') == npos) return npos;
    out = v;
    return e;
}

// The matrix written in fields of 16 characters ("%3d%3d%10.6f"), where three-digit indices touch
// ("  9100  0.010872"). On a line cut by the end of the file only whole fields count.
bool fixed_width_triples(std::string_view s, bool ends_line, std::vector<FitCorrelation>& out) {
    constexpr std::size_t width = 16;
    std::size_t n = s.size();
    while (n > 0 && is_blank(s[n - 1])) --n;
    if (n < width || (ends_line && n % width != 0)) return false;
    std::size_t old = out.size();
    for (std::size_t f = 0; f + width <= n; f += width) {
        std::string_view field = s.substr(f, width);
        FitCorrelation c;
        if (scan_index(field.substr(0, 3), 0, c.i) != 3 || scan_index(field.substr(3, 3), 0, c.j) != 3 ||
            scan_coefficient(field.substr(6), 0, c.r) != width - 6) {
            out.resize(old);
            return false;
        }
        out.push_back(c);
    }
    return true;
}

// Appends the triples "i j r" of a line made only of them; false, appending nothing, for any other
// line. A line without an end of line (the file was cut) keeps its complete triples.
bool read_triples(std::string_view s, bool ends_line, std::vector<FitCorrelation>& out) {
    std::size_t old = out.size();
    std::size_t i = skip_blanks(s, 0);
    while (i < s.size()) {
        FitCorrelation c;
        std::size_t a = scan_index(s, i, c.i);
        std::size_t b = a == npos ? npos : scan_index(s, a, c.j);
        std::size_t e = b == npos ? npos : scan_coefficient(s, b, c.r);
        if (e == npos) {
            if (!ends_line && out.size() > old) return true;
            out.resize(old);
            return fixed_width_triples(s, ends_line, out);
        }
        out.push_back(c);
        i = skip_blanks(s, e);
    }
    return out.size() > old;
}

// The index and the code a parameter row starts with ("   4    200 ..."): the position after the code,
// or npos when the line does not start so.
std::size_t index_and_code(std::string_view s, int& index, long long& code, bool& neg_code) {
    std::size_t i = read_count(s, skip_blanks(s, 0), index);
    if (i == npos || !blank_or_end(s, i)) return npos;
    i = skip_blanks(s, i);
    neg_code = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    const std::size_t code_end = read_count(s, i, code);
    return code_end == npos || !blank_or_end(s, code_end) ? npos : code_end;
}

} // namespace

bool parse_param_row(std::string_view s, FitParam& out) {
    int index = 0;
    long long code = 0;
    bool neg_code = false;
    const std::size_t code_end = index_and_code(s, index, code, neg_code);
    if (code_end == npos) return false;

    // The error: the last parenthesised run of digits in the line.
    std::size_t close = s.rfind(')');
    if (close == npos || close <= code_end) return false;
    std::size_t open = s.rfind('(', close);
    if (open == npos || open <= code_end) return false;
    // Blanks only before the digits: "( 42)".
    std::size_t d = skip_blanks(s, open + 1), de = d;
    while (de < close && is_digit(s[de])) ++de;
    if (de == d || de != close) return false;
    std::string_view err_digits = s.substr(d, de - d);

    // The value, backwards from "(": digits with at most one point, then an optional sign.
    std::size_t ve = open;
    while (ve > code_end && is_blank(s[ve - 1])) --ve;
    std::size_t vs = ve;
    bool point = false;
    int decimals = 0, digits = 0;
    while (vs > code_end && (is_digit(s[vs - 1]) || (s[vs - 1] == '.' && !point))) {
        if (s[vs - 1] == '.') {
            point = true;
            decimals = digits;
        } else {
            ++digits;
        }
        --vs;
    }
    if (digits == 0) return false;
    if (!point) decimals = 0;
    if (vs > code_end && (s[vs - 1] == '-' || s[vs - 1] == '+')) --vs;
    std::string_view value_text = s.substr(vs, ve - vs);

    // The exponent shared by value and error: "E-03" right after ")".
    std::size_t j = close + 1;
    std::string_view exp_text;
    int exp = 0;
    if (j < s.size() && (s[j] == 'E' || s[j] == 'e')) {
        const std::size_t e = read_exponent(s, j, exp);
        if (e == npos) return false;
        exp_text = s.substr(j, e - j);
        j = e;
    }
    if (!(blank_or_end(s, j) || s[j] == '-' || s[j] == '+')) return false;

    double change = 0;
    std::size_t ce = read_number(s, j, change);
    if (ce == npos || skip_blanks(s, ce) != s.size()) return false;

    double value = 0, error = 0;
    if (!to_double(std::string(value_text).append(exp_text), value)) return false;
    if (!to_double(std::string(err_digits) + "e" + std::to_string(exp - decimals), error)) return false;

    out.index = index;
    out.code = neg_code ? -code : code;
    out.label.assign(trim(s.substr(code_end, vs - code_end)));
    out.written.clear();
    out.written.reserve(value_text.size() + err_digits.size() + exp_text.size() + 2);
    out.written.append(value_text).append(1, '(').append(err_digits).append(1, ')').append(exp_text);
    out.value = value;
    out.error = error;
    out.change = change;
    return true;
}

namespace {

// A line that starts as a parameter row does (index, code) but whose numbers parse_param_row cannot
// read: kept as a row marked not_a_number, so that the rows after it are still read. The label is the
// 10-character field after the code, where the fitting program writes it.
bool row_without_numbers(std::string_view s, FitParam& out) {
    int index = 0;
    long long code = 0;
    bool neg_code = false;
    const std::size_t code_end = index_and_code(s, index, code, neg_code);
    if (code_end == npos) return false;
    constexpr std::size_t label_width = 11; // a blank and "%10.10s"
    const std::size_t label_end = std::min(s.size(), code_end + label_width);
    out.index = index;
    out.code = neg_code ? -code : code;
    out.label.assign(trim(s.substr(code_end, label_end - code_end)));
    out.written.assign(trim(s.substr(label_end)));
    out.value = out.error = out.change = std::numeric_limits<double>::quiet_NaN();
    out.not_a_number = true;
    return true;
}

IterationInfo& block_of(FitStore& st) {
    std::size_t b = static_cast<std::size_t>(std::max(st.nblocks, 0));
    if (st.iterations.size() <= b) st.iterations.resize(b + 1);
    return st.iterations[b];
}

// " END OF ITERATION  1 OLD, NEW RMS ERROR=      661.44967         0.23637": the two numbers after the
// first "=" behind the marker.
void read_end_of_iteration(std::string_view s, std::size_t at, IterationInfo& it) {
    std::size_t eq = s.find('=', at);
    if (eq == npos) return;
    double o = 0, n = 0;
    std::size_t e = read_number(s, eq + 1, o);
    if (e == npos) return;
    it.old_rms_error = o;
    if (read_number(s, e, n) != npos) it.new_rms_error = n;
}

} // namespace

void FitInfoReader::line(std::string_view s, bool ends_line) {
    const bool continued = continues;
    continues = !ends_line;
    if (in_params) {
        std::vector<FitParam>& params = block_of(store).params;
        if (continued) {
            // The rest of a row longer than a line is read: the row's numbers may go on here.
            if (!params.empty() && skip_blanks(s, 0) < s.size()) {
                FitParam& last = params.back();
                last.value = last.error = last.change = std::numeric_limits<double>::quiet_NaN();
                last.not_a_number = true;
            }
            return;
        }
        FitParam p;
        if (parse_param_row(s, p) || row_without_numbers(s, p)) {
            params.push_back(std::move(p));
            return;
        }
        in_params = false;
    }
    if (in_matrix) {
        if (read_triples(s, ends_line, store.correlations)) return;
        in_matrix = false;
    }
    // Every line below is told by the text after its leading blanks, so most lines cost one look at one
    // character.
    std::size_t i = skip_blanks(s, 0);
    if (i >= s.size()) return;
    std::string_view t = s.substr(i);
    switch (t[0]) {
    case 'N':
        if (t.starts_with(param_heading)) {
            block_of(store).params.clear();
            in_params = true;
        }
        break;
    case 'F':
        if (t.starts_with(diverging_text)) ++block_of(store).diverging;
        break;
    case 'M':
        if (t.starts_with(marquardt_text) && t.find(header_only_text) == npos) {
            IterationInfo& it = block_of(store);
            it.marquardt = figure(t, marquardt_text);
            it.trust = figure(t, trust_text);
        } else if (t.starts_with(mw_avg_text)) {
            IterationInfo& it = block_of(store);
            it.mw_avg = figure(t, mw_avg_text);
            it.ir_avg = figure(t, ir_avg_text);
        }
        break;
    case 'E':
        if (t.starts_with(end_text)) start_matrix();
        break;
    default:
        if (is_digit(t[0])) {
            int n = 0;
            std::size_t e = read_count(t, 0, n);
            std::size_t k = skip_blanks(t, e);
            if (k > e && t.substr(k).starts_with(rejected_text)) block_of(store).rejected = n;
        }
        break;
    }
}

void FitInfoReader::start_matrix() {
    store.correlations.clear();
    in_matrix = true;
}

void FitInfoReader::stop() {
    in_params = false;
    in_matrix = false;
    continues = false;
}

void FitInfoReader::table() {
    stop();
}

void FitInfoReader::rms_line(std::string_view s) {
    stop();
    IterationInfo& it = block_of(store);
    it.mw_rms = figure(s, mw_rms_text);
    it.ir_rms = figure(s, ir_rms_text);
}

void FitInfoReader::rms_second(std::string_view s) {
    std::size_t at = s.find(end_text);
    if (at == npos) return;
    read_end_of_iteration(s, at + end_text.size(), block_of(store));
    start_matrix();
}

void FitInfoReader::finish() {
    stop();
    if (store.iterations.size() < static_cast<std::size_t>(std::max(store.nblocks, 0)))
        store.iterations.resize(static_cast<std::size_t>(store.nblocks));
    for (IterationInfo& it : store.iterations) it.params.shrink_to_fit();
    store.iterations.shrink_to_fit();
    store.correlations.shrink_to_fit();
}
