// SPDX-License-Identifier: GPL-3.0-or-later
// Pure figures behind the fit views: parameter states, matching two iterations, the correlation matrix.
//
// Standard library only, so the rules are tested without a window. The views in inspect/ hand these
// numbers on to Qt.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "store.h"

namespace inspect {

// How far a parameter still moved in its iteration.
enum class ParamState {
    converged, // |change| <= error
    moving,    // |change| > error: not yet converged
    fixed,     // error 0: the fit did not vary it
};

ParamState param_state(const FitParam& p);

// change / error, or NaN for a fixed parameter (error 0).
double change_over_error(const FitParam& p);

// Decimals of the value in a parameter's written form, its exponent counted: "60778.5497(42)" 4,
// "-6.6029(32)E-03" 7, "5490.000000000(0)" 9, "12(3)E+02" 0. -1 when it names no value.
int written_decimals(const std::string& written);

// value - reference value as text with the decimals both are written with (the larger), so a
// difference reads as the listing's numbers do ("-0.0005", not "-0.0005000000000029"); six
// significant digits when that asks for more than 12 decimals, the written forms say nothing or the
// difference is 1e15 or more.
std::string difference_text(const FitParam& cur, const FitParam& ref);

// For each parameter of `cur`, the position in `ref` of the parameter with the same index, or -1.
std::vector<int> match_params(std::span<const FitParam> cur, std::span<const FitParam> ref);

// How the rows of one iteration's table correspond to those of a reference iteration's table.
struct RowMatch {
    // ref_row[i]: the reference row holding the same line as row i, or -1 when it holds none.
    std::vector<int> ref_row;
    // True when both tables hold the same lines in the same order (same line number, quantum numbers
    // and measured frequency row by row): then ref_row[i] == i.
    bool same_lines = false;
    int matched = 0; // rows with a reference row
};

// Matches rows by line number when both tables hold the same lines, else by quantum numbers and
// measured frequency through a hash map (linear in the rows). A line that occurs several times in both
// tables pairs its occurrences in order. Tables laid out with different quantum-number counts match
// nothing.
RowMatch match_rows(const FitTable& cur, const FitTable& ref);

// residual / uncertainty of row i, NaN when the uncertainty is 0 (row_ratio).
double normalised_residual(const FitTable& t, int i);

// The names the views give parameters: the label as the listing writes it, or "#2 A (10000)" (index,
// label, code) where the label is empty or more than one parameter of `params` has it.
std::vector<std::string> param_names(std::span<const FitParam> params);

// The correlation matrix over the parameters, dense, in the order of the parameter rows the matrix's
// indices refer to; indices the rows do not name follow in increasing order, labelled "#index".
struct CorrMatrix {
    int n = 0;
    std::vector<int> index;          // FitParam::index per position
    std::vector<std::string> labels; // per position, as param_names gives them
    std::vector<double> r;           // n*n, row-major; NaN where the listing gave no value; diagonal 1
    // Triples naming a parameter the listing does not have (so not held in the matrix).
    std::size_t outside = 0;
    // The parameter count of a matrix too large to hold (more than max_matrix_side); n is 0 then.
    int too_large = 0;
    double at(int a, int b) const { return r[static_cast<std::size_t>(a) * static_cast<std::size_t>(n) + b]; }
};

// The most parameters a matrix is built for: 10,000 take 800 MB, and the fitting program writes its
// indices in three digits.
inline constexpr int max_matrix_side = 10000;

// Builds the matrix from the listing's triples (either or both triangles; a later triple of a pair
// wins) and the parameter rows that name the indices. Empty (n 0) when there are no triples.
// The listing has max(listed, params.size()) parameters (`listed` is the header's count): an index
// the rows do not name is one of them when it lies in 1..that count and room is left; a triple naming
// any other index is counted in `outside`, never allocated for.
CorrMatrix correlation_matrix(std::span<const FitCorrelation> triples, std::span<const FitParam> params,
                              int listed = 0);

// One pair of different parameters, a < b (positions in the matrix).
struct CorrPair {
    int a = 0, b = 0;
    double r = 0;
};

// The `limit` pairs with the largest |r|, strongest first; pairs without a value are left out.
std::vector<CorrPair> strongest_pairs(const CorrMatrix& m, std::size_t limit);

// |r| at or above this is outlined on the map.
inline constexpr double strong_correlation = 0.95;

// A pair of parameters as every view writes it, in two parts: the names "B – DJK" and r "−0.9670"
// (UTF-8, the digits of correlation_digits, a real minus sign; empty for NaN, a pair not given).
struct PairText {
    std::string names, r;
};
PairText pair_parts(const std::string& a, const std::string& b, double r);

// The parts as one line: "B – DJK: r = −0.9670", or "B – DJK: not given".
std::string pair_text(const std::string& a, const std::string& b, double r);

// |r| with four decimals, or as many more as it takes that an |r| below 1 never reads as 1; empty
// for NaN.
std::string correlation_digits(double r);

// `text` (a number as printed) without its minus sign when it rounds to zero: "-0.00000" and "-0" read
// as 0.
std::string without_negative_zero(std::string text);

// The parameters the correlation matrix refers to: those of the last iteration that lists any (the
// matrix follows the last iteration). Empty when no iteration lists parameters.
std::span<const FitParam> matrix_params(std::span<const IterationInfo> its);

// True when the positive finite values span more than two decades (largest / smallest > 100), so a
// logarithmic axis shows them better. Values <= 0 and non-finite ones are ignored.
bool wants_log_scale(std::span<const double> values);

} // namespace inspect
