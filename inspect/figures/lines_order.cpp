// SPDX-License-Identifier: GPL-3.0-or-later
// Sort keys and text of the lines table's columns.
#include "lines_order.h"

#include "number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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

namespace {} // namespace

std::vector<int> order_by_key(int n, const std::function<double(int)>& key, bool descending) {
    n = std::max(n, 0);
    std::vector<std::pair<double, int>> keyed(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) keyed[static_cast<std::size_t>(i)] = {key(i), i};
    std::sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
        const bool na = std::isnan(a.first), nb = std::isnan(b.first);
        if (na != nb) return nb;
        if (!na && a.first != b.first) return descending ? a.first > b.first : a.first < b.first;
        return a.second < b.second;
    });
    std::vector<int> rows(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) rows[i] = keyed[i].second;
    return rows;
}

std::vector<int> order_rows(const FitTable& t, LineColumn column, bool descending) {
    const int n = std::max(t.rows, 0);
    if (column != LineColumn::row && column != LineColumn::upper && column != LineColumn::lower)
        return order_by_key(
            n, [&t, column](int i) { return column_key(t, column, i); }, descending);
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
