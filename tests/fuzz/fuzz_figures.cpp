// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the figures of the fit's views over a scanned store (input as for fuzz_scan: dqn
// from the first byte's low half, then the listing). Each figure is checked against a plain reading of what
// it promises: compare mode's row and parameter pairing against a map of the lines, the correlation matrix
// against the triples, the strongest pairs against the matrix, and the texts against the numbers they stand
// for.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fit_figures.h"
#include "lines_order.h"
#include "scan.h"
#include "store.h"

using namespace inspect;

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_figures: %s\n", what);
        std::abort();
    }
}

bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// A line as compare mode pairs it: its quantum numbers and its measured frequency (+0 and -0 alike).
// A NaN frequency equals nothing, so it gets a key of its own.
using LineKey = std::pair<std::vector<int>, std::uint64_t>;

LineKey line_key(const FitTable& t, int i, int nqn, int& nan_serial) {
    LineKey k;
    for (int q = 0; q < nqn; ++q) k.first.push_back(t.qn_run(q)[i]);
    const double f = t.mfs[static_cast<std::size_t>(i)];
    if (std::isnan(f)) {
        k.first.push_back(--nan_serial);
        k.second = 0;
    } else {
        k.second = f == 0 ? 0 : std::bit_cast<std::uint64_t>(f);
    }
    return k;
}

// The pairing promised: the k-th occurrence of a line in cur pairs with its k-th occurrence in ref;
// row by row only when every row holds the same line under the same listing line number.
void check_rows(const FitTable& cur, const FitTable& ref) {
    const RowMatch m = match_rows(cur, ref);
    const int n = std::max(cur.rows, 0);
    check(m.ref_row.size() == static_cast<std::size_t>(n), "match_rows: one entry per row");
    const int dq = table_dqn(cur);
    std::vector<int> want(static_cast<std::size_t>(n), -1);
    bool same = false;
    if (n > 0 && ref.rows > 0 && dq == table_dqn(ref)) {
        const int nqn = 2 * dq;
        int serial = 0;
        std::map<LineKey, std::deque<int>> at;
        for (int j = 0; j < ref.rows; ++j) at[line_key(ref, j, nqn, serial)].push_back(j);
        for (int i = 0; i < n; ++i) {
            auto it = at.find(line_key(cur, i, nqn, serial));
            if (it == at.end() || it->second.empty()) continue;
            want[static_cast<std::size_t>(i)] = it->second.front();
            it->second.pop_front();
        }
        same = cur.rows == ref.rows;
        for (int i = 0; i < n && same; ++i) {
            same = cur.line_number(i) == ref.line_number(i) &&
                   cur.mfs[static_cast<std::size_t>(i)] == ref.mfs[static_cast<std::size_t>(i)];
            for (int q = 0; q < nqn && same; ++q) same = cur.qn_run(q)[i] == ref.qn_run(q)[i];
        }
    }
    check(m.ref_row == want,
          "match_rows: the k-th occurrence of a line pairs with its k-th in the reference");
    check(m.matched == static_cast<int>(n - std::count(want.begin(), want.end(), -1)),
          "match_rows: matched counts the paired rows");
    check(m.same_lines == same, "match_rows: same_lines when the tables hold the same lines row by row");
}

// A number as printed, read back: the whole text must be the number.
bool reads_as(const std::string& text, double& v) {
    if (text.empty()) return false;
    char* end = nullptr;
    v = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

bool negative_zero_text(const std::string& text) {
    return !text.empty() && text[0] == '-' && text.find_first_of("123456789") == std::string::npos;
}

void check_difference(const FitParam& cur, const FitParam& ref) {
    const int dc = written_decimals(cur.written), dr = written_decimals(ref.written);
    check(dc >= -1 && dr >= -1, "written_decimals: -1 or a count");
    const std::string text = difference_text(cur, ref);
    const double d = cur.value - ref.value;
    double v = 0;
    check(reads_as(text, v), "difference_text: reads as one number");
    check(!negative_zero_text(text), "difference_text: no negative zero");
    const int decimals = std::max(dc, dr);
    if (std::isnan(d)) {
        check(std::isnan(v), "difference_text: NaN reads as NaN");
    } else if (std::isinf(d)) {
        check(v == d, "difference_text: an infinity reads as itself");
    } else if (decimals >= 0 && decimals <= 12 && std::fabs(d) < 1e15) {
        const std::size_t dot = text.find('.');
        check(static_cast<int>(dot == std::string::npos ? 0 : text.size() - dot - 1) == decimals,
              "difference_text: the written decimals");
        check(std::fabs(v - d) <= 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + std::fabs(d) * 1e-15,
              "difference_text: rounds the difference to its decimals");
    } else {
        check(std::fabs(v - d) <= std::fabs(d) * 5e-6, "difference_text: six significant digits");
    }
}

void check_params(std::span<const FitParam> cur, std::span<const FitParam> ref) {
    const std::vector<int> pos = match_params(cur, ref);
    check(pos.size() == cur.size(), "match_params: one entry per parameter");
    std::map<int, int> first;
    for (std::size_t k = 0; k < ref.size(); ++k) first.try_emplace(ref[k].index, static_cast<int>(k));
    for (std::size_t k = 0; k < cur.size(); ++k) {
        auto it = first.find(cur[k].index);
        check(pos[k] == (it == first.end() ? -1 : it->second), "match_params: the first of the same index");
        if (pos[k] >= 0) check_difference(cur[k], ref[static_cast<std::size_t>(pos[k])]);
    }
}

void check_digits(double r) {
    const std::string digits = correlation_digits(r);
    if (std::isnan(r)) {
        check(digits.empty(), "correlation_digits: empty for NaN");
        return;
    }
    double v = 0;
    check(reads_as(digits, v), "correlation_digits: reads as one number");
    const double a = std::fabs(r);
    if (a < 1) check(digits[0] == '0' && v < 1, "correlation_digits: below 1 never reads as 1");
    check(std::isinf(a) ? v == a : std::fabs(v - a) <= 5e-5 + a * 1e-15, "correlation_digits: reads as |r|");
    const std::string text = pair_text("A", "B", r);
    check(text.rfind("A \u2013 B: r = ", 0) == 0 && text.size() > digits.size() &&
              text.compare(text.size() - digits.size(), digits.size(), digits) == 0,
          "pair_text: the names and the digits");
}

// Bound of the indices a matrix is fuzzed with, so that the plain model below stays quick; the
// matrix's own bound (the listing's parameter count) is tested in the suite.
constexpr std::size_t matrix_bound = 2000;

void check_matrix(std::span<const FitCorrelation> triples, std::span<const FitParam> params) {
    std::set<int> named;
    for (const FitCorrelation& c : triples) {
        named.insert(c.i);
        named.insert(c.j);
        if (named.size() > matrix_bound) return;
    }
    const CorrMatrix m = correlation_matrix(triples, params);
    if (triples.empty()) {
        check(m.n == 0, "correlation_matrix: empty without triples");
        return;
    }
    const auto n = static_cast<std::size_t>(m.n);
    check(m.n >= 0 && m.index.size() == n && m.labels.size() == n && m.r.size() == n * n,
          "correlation_matrix: sizes");
    // The parameter rows' indices first, in their order with their labels; then the others increasing.
    // A row's label as the views name it: with its index and code where it alone does not tell.
    const std::vector<std::string> names = param_names(params);
    std::map<int, std::size_t> row_of;
    std::map<int, std::size_t> order;
    for (std::size_t k = 0; k < params.size(); ++k)
        if (row_of.try_emplace(params[k].index, k).second) order[params[k].index] = order.size();
    std::set<int> indices;
    bool others = false; // an index without a row came already
    std::size_t last_row = 0;
    for (std::size_t a = 0; a < n; ++a) {
        const int index = m.index[a];
        check(indices.insert(index).second, "correlation_matrix: each index once");
        auto it = row_of.find(index);
        if (it != row_of.end()) {
            check(!others && (a == 0 || order[index] > last_row), "correlation_matrix: rows first, in order");
            last_row = order[index];
            check(m.labels[a] == names[it->second], "correlation_matrix: a row's label");
        } else {
            check(named.count(index) == 1, "correlation_matrix: an index without a row is a triple's");
            check(!others || m.index[a - 1] < index, "correlation_matrix: the others increasing");
            others = true;
            check(m.labels[a] == "#" + std::to_string(index), "correlation_matrix: \"#index\"");
        }
    }
    // The last triple of a pair, in either triangle, wins.
    std::map<std::pair<int, int>, double> value;
    for (const FitCorrelation& c : triples)
        if (c.i != c.j) value[std::minmax(c.i, c.j)] = c.r;
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n; ++b) {
            const double r = m.at(static_cast<int>(a), static_cast<int>(b));
            if (a == b) {
                check(r == 1, "correlation_matrix: diagonal 1");
                continue;
            }
            auto it = value.find(std::minmax(m.index[a], m.index[b]));
            check(it == value.end() ? std::isnan(r) : same_bits(r, it->second),
                  "correlation_matrix: the listing's value, NaN where it gave none");
        }

    // Strongest pairs: every pair with a value once, by |r| then position; a limit takes the first.
    std::size_t with_value = 0;
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a + 1; b < n; ++b)
            with_value += !std::isnan(m.at(static_cast<int>(a), static_cast<int>(b)));
    const std::vector<CorrPair> all = strongest_pairs(m, n * n);
    check(all.size() == with_value, "strongest_pairs: every pair with a value");
    for (std::size_t k = 0; k < all.size(); ++k) {
        const CorrPair& p = all[k];
        check(p.a >= 0 && p.a < p.b && p.b < m.n && same_bits(p.r, m.at(p.a, p.b)),
              "strongest_pairs: a pair of the matrix");
        if (k > 0) {
            const CorrPair& q = all[k - 1];
            const double aq = std::fabs(q.r), ap = std::fabs(p.r);
            check(aq > ap || (aq == ap && (q.a < p.a || (q.a == p.a && q.b < p.b))),
                  "strongest_pairs: strongest first, each pair once");
        }
    }
    for (std::size_t limit : {std::size_t(0), std::size_t(1), std::size_t(3)}) {
        const std::vector<CorrPair> some = strongest_pairs(m, limit);
        check(some.size() == std::min(limit, all.size()), "strongest_pairs: the limit");
        for (std::size_t k = 0; k < some.size(); ++k)
            check(some[k].a == all[k].a && some[k].b == all[k].b, "strongest_pairs: the strongest of all");
    }
    for (std::size_t k = 0; k < std::min<std::size_t>(all.size(), 64); ++k) check_digits(all[k].r);
}

void check_table(const FitTable& t) {
    for (int i = 0; i < t.rows; ++i) {
        const double q = normalised_residual(t, i);
        // An infrared line's uncertainty is negative; the fit weighs a line by its size.
        check(t.unc[static_cast<std::size_t>(i)] == 0 ? std::isnan(q)
                                                      : same_bits(q, t.res[i] / std::fabs(t.unc[i])),
              "normalised_residual: res / |unc|");
    }
    for (int c = 0; c < line_column_count; ++c)
        for (bool descending : {false, true}) {
            std::vector<int> rows = order_rows(t, static_cast<LineColumn>(c), descending);
            std::sort(rows.begin(), rows.end());
            bool permutation = rows.size() == static_cast<std::size_t>(t.rows);
            for (std::size_t k = 0; k < rows.size() && permutation; ++k)
                permutation = rows[k] == static_cast<int>(k);
            check(permutation, "order_rows: a permutation of the rows");
        }
    for (double v : t.mfs) {
        double back = 0;
        check(reads_as(exact_number(v), back) && (same_bits(back, v) || (v == 0 && back == 0)),
              "exact_number: reads back as the value");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int nqn = data[0] % 16;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    FitStore st;
    if (!scan_text(text, nqn, st).ok) return 0;

    // Compare mode: each iteration against itself, the one before, the first and the last.
    const std::size_t nt = st.tables.size();
    for (std::size_t b = 0; b < nt; ++b) {
        check_table(st.tables[b]);
        check_rows(st.tables[b], st.tables[b]);
        for (std::size_t ref : {b > 0 ? b - 1 : b, std::size_t(0), nt - 1})
            if (ref != b) check_rows(st.tables[b], st.tables[ref]), check_rows(st.tables[ref], st.tables[b]);
    }
    const std::size_t ni = st.iterations.size();
    for (std::size_t b = 0; b < ni; ++b)
        for (std::size_t ref : {b, b > 0 ? b - 1 : b, std::size_t(0)})
            check_params(st.iterations[b].params, st.iterations[ref].params);

    // The same listing read with another count of quantum numbers (the high half of the first byte):
    // tables laid out differently pair no rows.
    const int other = data[0] / 16;
    FitStore st2;
    if (other != nqn && scan_text(text, other, st2).ok)
        for (std::size_t b = 0; b < std::min(nt, st2.tables.size()); ++b) {
            check_rows(st.tables[b], st2.tables[b]);
            check_rows(st2.tables[b], st.tables[b]);
        }

    check_matrix(st.correlations, matrix_params(st.iterations));
    for (const FitCorrelation& c : st.correlations) check_digits(c.r);
    return 0;
}
