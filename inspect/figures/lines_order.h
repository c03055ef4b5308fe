// SPDX-License-Identifier: GPL-3.0-or-later
// The columns of the lines table and its order: a permutation of row indices, never a copy of rows.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "store.h"

namespace inspect {

enum class LineColumn {
    row,
    upper,      // upper-state quantum numbers
    lower,      // lower-state quantum numbers
    measured,   // mfs
    calculated, // cfs (the averaged value for a blend)
    residual,   // res
    uncertainty,
    ratio,   // residual / uncertainty; sorts by its absolute value
    est_err, // the fit's estimated error of the calculated frequency
    weight,  // blend weight (1 for a line that is not a blend)
    used,    // used in the fit (not excluded)
};
constexpr int line_column_count = 11;

// Row indices 0..n-1 ordered by key(i), ascending or descending: equal keys keep row order, and a key
// that is not a number goes last either way. key is called once per row. O(n log n).
std::vector<int> order_by_key(int n, const std::function<double(int)>& key, bool descending);

// Row indices 0..keys.size()-1 in the order order_by_key gives for key(i) = keys[i] (-0 and 0 are equal
// keys), by a radix sort of the keys' bits: no comparison, O(n).
std::vector<int> order_by_keys(std::span<const double> keys, bool descending);

// The rows of `t` ordered by `column`, ascending or descending; rows with equal keys keep row order,
// and a key that is not a number (the ratio of a line with uncertainty 0) goes last either way. The
// quantum-number columns compare upper (or lower) numbers position by position. O(n log n).
std::vector<int> order_rows(const FitTable& t, LineColumn column, bool descending);

// The number row i sorts by in `column`: the row's own figure for measured, calculated, residual,
// uncertainty, est. error and blend weight; |residual / uncertainty| for the ratio.
double column_key(const FitTable& t, LineColumn column, int i);

// "12 2 10": row i's quantum numbers of the upper (or lower) state, separated by single spaces.
std::string quantum_numbers(const FitTable& t, int i, bool upper);

// The shortest decimal that reads back as v (so a number shows as the listing wrote it).
std::string exact_number(double v);

// The decimals exact_number(v) writes after the point, or -1 when it writes v in exponent form.
int number_decimals(double v);

// exact_number(v) with zeros added up to `decimals` decimals, so that the numbers of a column line up
// on the point; a number in exponent form, or with more decimals, as exact_number writes it.
std::string number_with_decimals(double v, int decimals);

} // namespace inspect
