// SPDX-License-Identifier: GPL-3.0-or-later
// The lines that steer the fit: each used line's estimated error over its uncertainty, whose square in a
// converged iteration is the line's leverage, and the robust spread and histogram of residual ÷ uncertainty.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "store.h"

namespace inspect {

// A blend's width row: the record after a blend that holds no quantum numbers and no frequency, only
// the width the blend's members may spread over. It is no line of its own.
bool width_row(const FitTable& t, int i);

// Per row, the first row of the observation it belongs to: a blend (consecutive long rows of one
// measured frequency and uncertainty) is one observation; -1 for a width row.
std::vector<int> observation_heads(const FitTable& t);

// EST.ERR. ÷ |uncertainty| of row i: NaN for a line the fit left out, a width row, an uncertainty 0 or a
// row without an estimated error (the first iteration gives none).
double influence(const FitTable& t, int i);

// Lines above this influence are flagged: the line alone fixes most of some parameter combination.
inline constexpr double influence_flag = 0.7;

// An iteration whose old and new RMS error read the same and whose Marquardt parameter is 0: then the
// influence squared is each line's leverage, and the squares add up to the free parameters.
bool iteration_converged(const IterationInfo& it);

// Parameters of the iteration with an error other than 0 (those the fit varied).
int free_parameters(const IterationInfo& it);

struct InfluenceSum {
    double sum_squares = 0; // over the observations with an influence, a blend once
    int observations = 0;   // those observations
    int free_params = 0;
    bool converged = false;
    bool given = false; // any row had an estimated error
};

// The sum of squared influences of table `t`, with what the iteration `it` (null: none read) says.
InfluenceSum influence_sum(const FitTable& t, const IterationInfo* it);

// What the sum says, in one sentence: converged or not, the sum and the parameters, whether the
// figures are leverages.
std::string influence_statement(const InfluenceSum& s);

// 1.4826 × the median absolute deviation from the median: the standard deviation for normal data, but
// hardly moved by a few wild values. NaN for no values.
double robust_spread(std::vector<double> values);

// residual ÷ |uncertainty| of the observations the fit used (a blend once, width rows left out).
std::vector<double> used_ratios(const FitTable& t);

struct RatioSpread {
    double median = 0, spread = 0; // NaN spread when no line was used
    int lines = 0;
};
RatioSpread ratio_spread(const FitTable& t);

// How far row i's residual ÷ |uncertainty| lies from the median: 2 beyond 10 robust spreads, 1 beyond
// 3, else 0 (also for a line the fit left out, which has its own mark, a row without a ratio, a width
// row, or a spread that is 0 or NaN).
int outlier_level(const FitTable& t, int i, const RatioSpread& s);
inline constexpr double outlier_far = 3, outlier_wild = 10;

// residual ÷ |uncertainty| of the used observations in bins [lo + k·width, lo + (k+1)·width).
struct RatioHistogram {
    double lo = 0, width = 0;
    std::vector<int> counts;
    std::vector<std::vector<int>> lines; // per bin, the line numbers of its observations (a blend's all)
    int observations = 0;
    double centre(int k) const { return lo + (k + 0.5) * width; }
    // The bin holding value x, or -1.
    int bin_of(double x) const;
};

// A bin width that shows the shape of these values: about twice the interquartile range over the cube
// root of their count, rounded to 1, 2 or 5 times a power of ten, and wide enough that at most
// `max_bins` bins span them. 0.5 when the values tell nothing.
double histogram_width(std::span<const double> values, int max_bins = 120);

// The histogram of table `t` with bins of `width` (0: histogram_width of its ratios), aligned on 0.
RatioHistogram ratio_histogram(const FitTable& t, double width = 0);

// Lines a bin of `width` at x holds when `n` values scatter normally round 0 with deviation `sigma`.
double normal_count(double x, double sigma, int n, double width);

} // namespace inspect
