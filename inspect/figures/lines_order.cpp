// SPDX-License-Identifier: GPL-3.0-or-later
// Sort keys and text of the lines table's columns.
#include "lines_order.h"

#include "number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>

namespace inspect {

double column_key(const FitTable& t, LineColumn column, int i) {
    const auto k = static_cast<std::size_t>(i);
    switch (column) {
    case LineColumn::measured:
        return t.mfs[k];
    case LineColumn::calculated:
        return t.cfs.size() > k ? t.cfs[k] : NAN;
    case LineColumn::residual:
        return t.res[k];
    case LineColumn::uncertainty:
        return t.unc[k];
    case LineColumn::ratio:
        return std::fabs(row_ratio(t, i));
    case LineColumn::est_err:
        return row_est_err(t, i);
    case LineColumn::weight:
        return t.weight(i);
    case LineColumn::used:
        return row_excluded(t, i) ? 0.0 : 1.0;
    case LineColumn::row:
    case LineColumn::upper:
    case LineColumn::lower:
        break;
    }
    return i;
}

namespace {

// The key as an unsigned number in the order the rows sort by: the double's bits turned so that they
// compare as the values do (negatives reversed), reversed again for a descending sort, and every NaN
// the largest, last either way. No other key reaches the largest: only a NaN's bits would.
std::uint64_t sort_bits(double k, bool descending) {
    if (std::isnan(k)) return UINT64_MAX;
    if (k == 0) k = 0; // -0 is an equal key
    constexpr std::uint64_t sign = std::uint64_t{1} << 63;
    std::uint64_t u = std::bit_cast<std::uint64_t>(k);
    u = (u & sign) != 0 ? ~u : u | sign;
    return descending ? ~u : u;
}

// Row indices ordered by bits[i], equal ones in row order: a radix sort, 11 bits a pass from the lowest.
// Each pass is stable, so equal keys keep row order; a pass where every key has the same digit is left
// out. The counts of all passes are taken in one go.
std::vector<int> order_by_bits(std::vector<std::uint64_t> bits) {
    constexpr int width = 11, passes = 6;
    constexpr std::uint64_t mask = (std::uint64_t{1} << width) - 1;
    const std::size_t n = bits.size();
    std::vector<int> rows(n);
    std::vector<std::array<std::uint32_t, std::size_t{1} << width>> counts(passes);
    for (auto& c : counts) c.fill(0);
    for (std::size_t i = 0; i < n; ++i) {
        rows[i] = static_cast<int>(i);
        for (int d = 0; d < passes; ++d)
            ++counts[static_cast<std::size_t>(d)][(bits[i] >> (width * d)) & mask];
    }
    std::vector<std::uint64_t> bits_to;
    std::vector<int> rows_to;
    for (int d = 0; d < passes && n > 0; ++d) {
        auto& c = counts[static_cast<std::size_t>(d)];
        if (c[(bits[0] >> (width * d)) & mask] == n) continue;
        if (bits_to.empty()) bits_to.resize(n), rows_to.resize(n);
        std::uint32_t at = 0;
        for (std::uint32_t& k : c) at += std::exchange(k, at);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t to = c[(bits[i] >> (width * d)) & mask]++;
            bits_to[to] = bits[i];
            rows_to[to] = rows[i];
        }
        bits.swap(bits_to);
        rows.swap(rows_to);
    }
    return rows;
}

} // namespace

std::vector<int> order_by_keys(std::span<const double> keys, bool descending) {
    std::vector<std::uint64_t> bits(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) bits[i] = sort_bits(keys[i], descending);
    return order_by_bits(std::move(bits));
}

std::vector<int> order_by_key(int n, const std::function<double(int)>& key, bool descending) {
    n = std::max(n, 0);
    std::vector<std::uint64_t> bits(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) bits[static_cast<std::size_t>(i)] = sort_bits(key(i), descending);
    return order_by_bits(std::move(bits));
}

std::vector<int> order_rows(const FitTable& t, LineColumn column, bool descending) {
    const int n = std::max(t.rows, 0);
    if (column != LineColumn::row && column != LineColumn::upper && column != LineColumn::lower) {
        std::vector<std::uint64_t> bits(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            bits[static_cast<std::size_t>(i)] = sort_bits(column_key(t, column, i), descending);
        return order_by_bits(std::move(bits));
    }
    std::vector<int> rows(static_cast<std::size_t>(n));
    std::iota(rows.begin(), rows.end(), 0);
    if (column == LineColumn::row) {
        if (descending) std::reverse(rows.begin(), rows.end());
        return rows;
    }
    // The upper or lower quantum numbers, position by position.
    const int dq = table_dqn(t);
    const int first = column == LineColumn::upper ? 0 : dq;
    std::vector<const int*> runs;
    for (int k = 0; k < dq; ++k) runs.push_back(t.qn_run(first + k));
    std::sort(rows.begin(), rows.end(), [&](int a, int b) {
        for (const int* run : runs)
            if (run[a] != run[b]) return descending ? run[a] > run[b] : run[a] < run[b];
        return a < b;
    });
    return rows;
}

std::string quantum_numbers(const FitTable& t, int i, bool upper) {
    const int dq = table_dqn(t);
    std::string s;
    for (int k = 0; k < dq; ++k) {
        if (k) s += ' ';
        s += std::to_string(t.qn_run(upper ? k : k + dq)[i]);
    }
    return s;
}

std::string exact_number(double v) {
    return shortest_number(v);
}

int number_decimals(double v) {
    const std::string s = exact_number(v);
    if (s.find_first_of("eEn") != std::string::npos) return -1; // exponent form, inf, nan
    const std::size_t point = s.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(s.size() - point - 1);
}

std::string number_with_decimals(double v, int decimals) {
    std::string s = exact_number(v);
    const int have = number_decimals(v);
    if (have < 0 || have >= decimals) return s;
    if (have == 0) s += '.';
    s.append(static_cast<std::size_t>(decimals - have), '0');
    return s;
}

} // namespace inspect
