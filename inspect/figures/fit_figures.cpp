// SPDX-License-Identifier: GPL-3.0-or-later
// Parameter states, row and parameter matching, the correlation matrix and the log-scale rule.
#include "fit_figures.h"

#include "lines_order.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <unordered_map>

namespace inspect {

namespace {

constexpr double no_value = std::numeric_limits<double>::quiet_NaN();

// One row of a table as a hash key: its quantum numbers and measured frequency.
struct RowKey {
    const FitTable* t;
    int row, nqn; // nqn: runs of quantum numbers (2 * dqn)
};

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    // 64-bit FNV-style step with a final avalanche per value: cheap and well spread.
    v *= 0x9E3779B97F4A7C15ull;
    v ^= v >> 32;
    return (h ^ v) * 0x100000001B3ull;
}

// Bits of the frequency with -0 and +0 as one.
std::uint64_t freq_bits(double f) {
    return f == 0 ? 0 : std::bit_cast<std::uint64_t>(f);
}

struct RowHash {
    std::size_t operator()(const RowKey& k) const {
        std::uint64_t h = 0xCBF29CE484222325ull;
        const auto rows = static_cast<std::size_t>(k.t->rows);
        for (int q = 0; q < k.nqn; ++q)
            h = mix(h, static_cast<std::uint32_t>(k.t->QN[static_cast<std::size_t>(q) * rows + k.row]));
        h = mix(h, freq_bits(k.t->mfs[static_cast<std::size_t>(k.row)]));
        return static_cast<std::size_t>(h);
    }
};

bool same_line(const FitTable& a, int i, const FitTable& b, int j, int nqn) {
    if (a.mfs[static_cast<std::size_t>(i)] != b.mfs[static_cast<std::size_t>(j)]) return false;
    const auto ra = static_cast<std::size_t>(a.rows), rb = static_cast<std::size_t>(b.rows);
    for (int q = 0; q < nqn; ++q)
        if (a.QN[static_cast<std::size_t>(q) * ra + i] != b.QN[static_cast<std::size_t>(q) * rb + j])
            return false;
    return true;
}

struct RowEqual {
    bool operator()(const RowKey& x, const RowKey& y) const {
        return same_line(*x.t, x.row, *y.t, y.row, x.nqn);
    }
};

bool usable(const FitTable& t, int nqn) {
    const auto rows = static_cast<std::size_t>(std::max(t.rows, 0));
    return t.mfs.size() >= rows && t.QN.size() >= static_cast<std::size_t>(nqn) * rows;
}

void append_utf8_minus(std::string& s, double v) {
    if (std::signbit(v) && v != 0) s += "\u2212";
}

} // namespace

namespace {

// The error as written holds a digit other than 0: the fit varied the parameter, even where the error
// is too small for a double ("(32)E-2147483648" reads 0).
bool written_error_nonzero(const std::string& written) {
    const std::size_t open = written.find('('),
                      close = written.find(')', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos) return false;
    return written.find_first_of("123456789", open) < close;
}

} // namespace

ParamState param_state(const FitParam& p) {
    if (p.error == 0 && !written_error_nonzero(p.written)) return ParamState::fixed;
    return std::fabs(p.change) > p.error ? ParamState::moving : ParamState::converged;
}

double change_over_error(const FitParam& p) {
    return p.error == 0 ? no_value : p.change / p.error;
}

int written_decimals(const std::string& written) {
    const std::size_t open = written.find('(');
    const std::string mantissa = written.substr(0, open);
    if (mantissa.find_first_of("0123456789") == std::string::npos) return -1;
    const std::size_t dot = mantissa.find('.');
    int decimals = dot == std::string::npos ? 0 : static_cast<int>(mantissa.size() - dot - 1);
    const std::size_t close = written.find(')', open == std::string::npos ? 0 : open);
    if (close != std::string::npos) {
        const std::size_t e = written.find_first_of("eEdD", close);
        if (e != std::string::npos) {
            // Bounded: an exponent of any length ("E-2147483648") only makes the decimals many.
            std::size_t i = e + 1;
            const bool neg = i < written.size() && written[i] == '-';
            if (i < written.size() && (written[i] == '-' || written[i] == '+')) ++i;
            long long exp = 0;
            for (; i < written.size() && written[i] >= '0' && written[i] <= '9'; ++i)
                exp = std::min(exp * 10 + (written[i] - '0'), 1000000LL);
            return static_cast<int>(std::clamp(decimals + (neg ? exp : -exp), 0LL, 1000000LL));
        }
    }
    return std::max(decimals, 0);
}

std::string difference_text(const FitParam& cur, const FitParam& ref) {
    const double d = cur.value - ref.value;
    const int decimals = std::max(written_decimals(cur.written), written_decimals(ref.written));
    char buf[64];
    // From 1e15 on a double's digits run out before the point: fixed notation shows only noise.
    if (decimals < 0 || decimals > 12 || !(std::fabs(d) < 1e15))
        std::snprintf(buf, sizeof buf, "%.6g", d);
    else
        std::snprintf(buf, sizeof buf, "%.*f", decimals, d);
    // A difference that rounds to nothing is 0, not "-0.0000".
    return without_negative_zero(buf);
}

std::vector<int> match_params(std::span<const FitParam> cur, std::span<const FitParam> ref) {
    std::unordered_map<int, int> where;
    where.reserve(ref.size());
    for (std::size_t k = 0; k < ref.size(); ++k) where.emplace(ref[k].index, static_cast<int>(k));
    std::vector<int> out;
    out.reserve(cur.size());
    for (const FitParam& p : cur) {
        auto it = where.find(p.index);
        out.push_back(it == where.end() ? -1 : it->second);
    }
    return out;
}

RowMatch match_rows(const FitTable& cur, const FitTable& ref) {
    RowMatch m;
    const int n = std::max(cur.rows, 0);
    m.ref_row.assign(static_cast<std::size_t>(n), -1);
    const int dq = table_dqn(cur);
    if (n == 0 || ref.rows <= 0 || dq != table_dqn(ref)) return m;
    const int nqn = 2 * dq;
    if (!usable(cur, nqn) || !usable(ref, nqn)) return m;

    if (cur.rows == ref.rows) {
        bool same = true;
        for (int i = 0; i < n && same; ++i)
            same = cur.line_number(i) == ref.line_number(i) && same_line(cur, i, ref, i, nqn);
        if (same) {
            for (int i = 0; i < n; ++i) m.ref_row[static_cast<std::size_t>(i)] = i;
            m.same_lines = true;
            m.matched = n;
            return m;
        }
    }

    // Each distinct line of the reference maps to its first row; next[] chains its later rows, and
    // taking a row moves the head along, so repeated lines pair in order.
    std::unordered_map<RowKey, int, RowHash, RowEqual> head;
    head.reserve(static_cast<std::size_t>(ref.rows));
    std::vector<int> next(static_cast<std::size_t>(ref.rows), -1),
        tail(static_cast<std::size_t>(ref.rows), -1);
    for (int j = 0; j < ref.rows; ++j) {
        auto [it, fresh] = head.try_emplace(RowKey{&ref, j, nqn}, j);
        if (fresh) {
            tail[static_cast<std::size_t>(j)] = j;
        } else {
            const int first = it->second;
            next[static_cast<std::size_t>(tail[static_cast<std::size_t>(first)])] = j;
            tail[static_cast<std::size_t>(first)] = j;
        }
    }
    for (int i = 0; i < n; ++i) {
        auto it = head.find(RowKey{&cur, i, nqn});
        if (it == head.end() || it->second < 0) continue;
        const int j = it->second;
        m.ref_row[static_cast<std::size_t>(i)] = j;
        ++m.matched;
        it->second = next[static_cast<std::size_t>(j)];
    }
    return m;
}

double normalised_residual(const FitTable& t, int i) {
    return row_ratio(t, i);
}

std::vector<std::string> param_names(std::span<const FitParam> params) {
    std::map<std::string, int> uses;
    for (const FitParam& p : params) ++uses[p.label];
    std::vector<std::string> names;
    names.reserve(params.size());
    for (const FitParam& p : params) {
        if (!p.label.empty() && uses[p.label] == 1) {
            names.push_back(p.label);
            continue;
        }
        std::string name = "#" + std::to_string(p.index);
        if (!p.label.empty()) name += " " + p.label;
        names.push_back(name + " (" + std::to_string(p.code) + ")");
    }
    return names;
}

namespace {

// Matrix positions by parameter index: a table for the indices a listing numbers its parameters
// with, a hash map for any other.
class Positions {
  public:
    static constexpr int unset = -1, named = -2;
    explicit Positions(int dense) : dense_(static_cast<std::size_t>(dense) + 1, unset) {}
    int get(int index) const {
        if (index >= 1 && static_cast<std::size_t>(index) < dense_.size())
            return dense_[static_cast<std::size_t>(index)];
        const auto it = sparse_.find(index);
        return it == sparse_.end() ? unset : it->second;
    }
    void set(int index, int position) {
        if (index >= 1 && static_cast<std::size_t>(index) < dense_.size())
            dense_[static_cast<std::size_t>(index)] = position;
        else
            sparse_[index] = position;
    }
    // The indices marked `named`, in increasing order.
    std::vector<int> named_indices() const {
        std::vector<int> out;
        for (std::size_t i = 1; i < dense_.size(); ++i)
            if (dense_[i] == named) out.push_back(static_cast<int>(i));
        std::vector<int> rest;
        for (const auto& [index, position] : sparse_)
            if (position == named) rest.push_back(index);
        std::sort(rest.begin(), rest.end());
        out.insert(out.end(), rest.begin(), rest.end());
        return out;
    }

  private:
    std::vector<int> dense_;
    std::unordered_map<int, int> sparse_;
};

} // namespace

CorrMatrix correlation_matrix(std::span<const FitCorrelation> triples, std::span<const FitParam> params,
                              int listed) {
    CorrMatrix m;
    if (triples.empty()) return m;
    // The listing's own parameter count bounds the matrix, whatever indices the triples name.
    const long long count = std::max<long long>(listed, static_cast<long long>(params.size()));
    Positions pos(static_cast<int>(std::min<long long>(count, max_matrix_side)));
    int rows = 0;
    for (const FitParam& p : params)
        if (pos.get(p.index) == Positions::unset) pos.set(p.index, rows++);
    for (const FitCorrelation& c : triples)
        for (const int index : {c.i, c.j})
            if (index >= 1 && index <= count && pos.get(index) == Positions::unset)
                pos.set(index, Positions::named);
    const std::vector<int> extra = pos.named_indices();
    const long long n = std::min<long long>(count, rows + static_cast<long long>(extra.size()));
    if (n > max_matrix_side) {
        m.too_large = static_cast<int>(std::min<long long>(n, std::numeric_limits<int>::max()));
        return m;
    }
    m.index.reserve(static_cast<std::size_t>(n));
    m.labels.reserve(static_cast<std::size_t>(n));
    const std::vector<std::string> names = param_names(params);
    for (std::size_t k = 0; k < params.size(); ++k)
        if (pos.get(params[k].index) == m.n) {
            m.index.push_back(params[k].index);
            m.labels.push_back(names[k]);
            ++m.n;
        }
    for (const int index : extra) {
        if (m.n < n) {
            pos.set(index, m.n++);
            m.index.push_back(index);
            m.labels.push_back("#" + std::to_string(index));
        } else {
            pos.set(index, Positions::unset);
        }
    }
    const auto side = static_cast<std::size_t>(m.n);
    m.r.assign(side * side, no_value);
    // Each triple writes its own cell only: writing the mirror cell too would miss the cache at every
    // triple of a large matrix. A bit per pair says whether its last triple named it from below the
    // diagonal; the two triangles are joined afterwards, tile by tile.
    std::vector<std::uint8_t> from_below((side * side + 7) / 8);
    for (const FitCorrelation& c : triples) {
        const int a = pos.get(c.i), b = pos.get(c.j);
        if (a < 0 || b < 0) {
            ++m.outside;
            continue;
        }
        if (a == b) continue;
        const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
        m.r[ua * side + ub] = c.r;
        const std::size_t bit = std::min(ua, ub) * side + std::max(ua, ub);
        const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
        if (ua > ub)
            from_below[bit / 8] |= mask;
        else
            from_below[bit / 8] &= static_cast<std::uint8_t>(~mask);
    }
    constexpr std::size_t tile = 64;
    for (std::size_t a0 = 0; a0 < side; a0 += tile)
        for (std::size_t b0 = a0; b0 < side; b0 += tile)
            for (std::size_t a = a0; a < std::min(a0 + tile, side); ++a)
                for (std::size_t b = std::max(b0, a + 1); b < std::min(b0 + tile, side); ++b) {
                    double& upper = m.r[a * side + b];
                    double& lower = m.r[b * side + a];
                    const std::size_t bit = a * side + b;
                    if (std::isnan(lower) || (!std::isnan(upper) && !(from_below[bit / 8] >> (bit % 8) & 1)))
                        lower = upper;
                    else
                        upper = lower;
                }
    for (std::size_t a = 0; a < side; ++a) m.r[a * side + a] = 1;
    return m;
}

std::vector<CorrPair> strongest_pairs(const CorrMatrix& m, std::size_t limit) {
    const auto stronger = [](const CorrPair& x, const CorrPair& y) {
        const double ax = std::fabs(x.r), ay = std::fabs(y.r);
        if (ax != ay) return ax > ay;
        return x.a != y.a ? x.a < y.a : x.b < y.b;
    };
    // A heap of the `limit` strongest so far, the weakest of them on top: memory by the limit, not by
    // the n² / 2 pairs.
    std::vector<CorrPair> top;
    if (limit == 0) return top;
    for (int a = 0; a < m.n; ++a)
        for (int b = a + 1; b < m.n; ++b) {
            const double r = m.at(a, b);
            if (std::isnan(r)) continue;
            const CorrPair p{a, b, r};
            if (top.size() < limit) {
                top.push_back(p);
                std::push_heap(top.begin(), top.end(), stronger);
            } else if (stronger(p, top.front())) {
                std::pop_heap(top.begin(), top.end(), stronger);
                top.back() = p;
                std::push_heap(top.begin(), top.end(), stronger);
            }
        }
    std::sort_heap(top.begin(), top.end(), stronger);
    return top;
}

std::string correlation_digits(double r) {
    if (std::isnan(r)) return {};
    const double a = std::fabs(r);
    char digits[400]; // room for any double with 17 decimals
    // −0.999845 must not read −1.000; 17 decimals tell any double below 1 from 1.
    for (int decimals = 4;; ++decimals) {
        std::snprintf(digits, sizeof digits, "%.*f", decimals, a);
        if (a >= 1 || digits[0] == '0' || decimals >= 17) break;
    }
    return digits;
}

std::string without_negative_zero(std::string text) {
    if (!text.empty() && text[0] == '-' && text.find_first_of("123456789") == std::string::npos)
        text.erase(0, 1);
    return text;
}

PairText pair_parts(const std::string& a, const std::string& b, double r) {
    PairText t{a + " \u2013 " + b, {}};
    if (std::isnan(r)) return t;
    const std::string digits = correlation_digits(r);
    // A correlation that rounds to nothing still reads as a negative number; show it without the sign.
    if (digits.find_first_of("123456789") != std::string::npos) append_utf8_minus(t.r, r);
    t.r += digits;
    return t;
}

std::string pair_text(const std::string& a, const std::string& b, double r) {
    const PairText t = pair_parts(a, b, r);
    return t.names + (t.r.empty() ? ": not given" : ": r = " + t.r);
}

std::span<const FitParam> matrix_params(std::span<const IterationInfo> its) {
    for (auto it = its.rbegin(); it != its.rend(); ++it)
        if (!it->params.empty()) return it->params;
    return {};
}

bool wants_log_scale(std::span<const double> values) {
    double lo = std::numeric_limits<double>::infinity(), hi = 0;
    for (double v : values)
        if (std::isfinite(v) && v > 0) lo = std::min(lo, v), hi = std::max(hi, v);
    return hi > 0 && hi / lo > 100;
}

} // namespace inspect
