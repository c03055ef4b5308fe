// SPDX-License-Identifier: GPL-3.0-or-later
// Influence, robust spread and histogram of the lines of one iteration's table.
#include "influence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace inspect {
namespace {

// Treats a blend, several rows measured as one, as a single observation throughout, so that its
// ratio counts once. observation_heads marks which row opens each observation,
// each_used_observation walks those heads and skips the excluded ones, and the influence sum, the
// ratio list and the histogram are built on that walk. influence_sum also takes the iteration's
// convergence and free parameters, which decide the wording of influence_statement. The ratios
// feed robust_spread, whose result outlier_level needs before it can grade a row. NaN stands for
// "no figure" here, and callers filter it out before summing or sorting.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Needs at least one value and reorders v. After nth_element nothing before position m exceeds
// v[m], so for an even count the largest of that front part is the lower middle value: {4, 1, 3,
// 2} gives hi 3, front maximum 2 and median 2.5.
double median_of(std::vector<double>& v) {
    const std::size_t n = v.size(), m = n / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m), v.end());
    const double hi = v[m];
    if (n % 2 == 1) return hi;
    return (*std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m)) + hi) / 2;
}

// Calls f(head row, row count) for each observation of t the fit used.
template <class F> void each_used_observation(const FitTable& t, F f) {
    // Rows i to j - 1 form one observation. A width row has head -1, never its own index, so it
    // advances the walk by one row without a call.
    const std::vector<int> heads = observation_heads(t);
    for (int i = 0; i < t.rows;) {
        int j = i + 1;
        while (j < t.rows && heads[static_cast<std::size_t>(j)] == i &&
               heads[static_cast<std::size_t>(i)] == i)
            ++j;
        // The head row alone decides whether the whole blend counts as used.
        if (heads[static_cast<std::size_t>(i)] == i && !row_excluded(t, i)) f(i, j - i);
        i = j;
    }
}

} // namespace

bool width_row(const FitTable& t, int i) {
    // The range test must come first, as the arrays are indexed right after it.
    if (i < 0 || i >= t.rows || t.mfs[static_cast<std::size_t>(i)] != 0) return false;
    const int n = 2 * table_dqn(t);
    for (int k = 0; k < n; ++k)
        if (t.qn_run(k)[i] != 0) return false;
    return true;
}

std::vector<int> observation_heads(const FitTable& t) {
    std::vector<int> heads(static_cast<std::size_t>(t.rows));
    for (int i = 0; i < t.rows; ++i) {
        const auto r = static_cast<std::size_t>(i);
        // The -1 also ends a blend: the next row fails the heads[r - 1] >= 0 test below and starts
        // an observation of its own.
        if (width_row(t, i)) {
            heads[r] = -1;
            continue;
        }
        heads[r] = i;
        // The fitting program blends consecutive records of one frequency and uncertainty.
        if (i > 0 && t.longrow[r] && t.longrow[r - 1] && heads[r - 1] >= 0 && t.mfs[r] == t.mfs[r - 1] &&
            t.unc[r] == t.unc[r - 1])
            heads[r] = heads[r - 1];
    }
    return heads;
}

double influence(const FitTable& t, int i) {
    if (i < 0 || i >= t.rows || row_excluded(t, i) || width_row(t, i)) return nan;
    const double u = std::fabs(t.unc[static_cast<std::size_t>(i)]), e = row_est_err(t, i);
    // Written as !(e > 0) so that a NaN estimated error is turned away together with zero and
    // negative ones.
    if (u == 0 || !(e > 0)) return nan;
    return e / u;
}

bool iteration_converged(const IterationInfo& it) {
    // Both RMS errors and the Marquardt parameter must be present; a missing one counts as not
    // converged. The errors are compared exactly, without a tolerance.
    return it.old_rms_error && it.new_rms_error && *it.old_rms_error == *it.new_rms_error && it.marquardt &&
           *it.marquardt == 0;
}

int free_parameters(const IterationInfo& it) {
    int n = 0;
    for (const FitParam& p : it.params) n += !p.not_a_number && p.error != 0 ? 1 : 0;
    return n;
}

InfluenceSum influence_sum(const FitTable& t, const IterationInfo* it) {
    InfluenceSum s;
    each_used_observation(t, [&](int head, int) {
        const double v = influence(t, head);
        if (std::isnan(v)) return;
        s.sum_squares += v * v;
        ++s.observations;
    });
    // Stays false when every used observation gave NaN, and influence_statement then reports no
    // sum at all.
    s.given = s.observations > 0;
    if (it) {
        s.free_params = free_parameters(*it);
        s.converged = iteration_converged(*it);
    }
    return s;
}

std::string influence_statement(const InfluenceSum& s) {
    if (!s.given) return "No EST.ERR. in this iteration: the listing gives it after the first.";
    char buf[200];
    if (s.converged)
        std::snprintf(
            buf, sizeof buf,
            "Converged: the leverages, (EST.ERR. \u00f7 |unc.|)\u00b2 of the %d used observations, add up "
            "to %.3f for %d parameters with an error.",
            s.observations, s.sum_squares, s.free_params);
    else
        std::snprintf(
            buf, sizeof buf,
            "Not converged (old and new RMS error differ or the Marquardt parameter is not 0): "
            "(EST.ERR. \u00f7 |unc.|)\u00b2 add up to %.5g for %d parameters, and are no leverages.",
            s.sum_squares, s.free_params);
    return buf;
}

// Takes its own copy because it filters, reorders and overwrites the values. For {1, 2, 3, 4, 100}
// the median is 3, the deviations are 2, 1, 0, 1 and 97, and their median 1 gives 1.4826, however
// far out the 100 lies.
double robust_spread(std::vector<double> values) {
    std::erase_if(values, [](double v) { return !std::isfinite(v); });
    if (values.empty()) return nan;
    const double m = median_of(values);
    for (double& v : values) v = std::fabs(v - m);
    return 1.4826 * median_of(values);
}

std::vector<double> used_ratios(const FitTable& t) {
    std::vector<double> r;
    each_used_observation(t, [&](int head, int) {
        const double v = row_ratio(t, head);
        if (std::isfinite(v)) r.push_back(v);
    });
    return r;
}

RatioSpread ratio_spread(const FitTable& t) {
    std::vector<double> r = used_ratios(t);
    RatioSpread s;
    s.lines = static_cast<int>(r.size());
    if (r.empty()) {
        s.spread = nan;
        return s;
    }
    s.spread = robust_spread(r);
    s.median = median_of(r);
    return s;
}

int outlier_level(const FitTable& t, int i, const RatioSpread& s) {
    // A NaN spread fails the comparison as a zero one does, so the division below has a positive
    // divisor.
    if (!(s.spread > 0) || i < 0 || i >= t.rows || width_row(t, i) || row_excluded(t, i)) return 0;
    const double r = row_ratio(t, i);
    if (!std::isfinite(r)) return 0;
    const double d = std::fabs(r - s.median) / s.spread;
    // Both limits are exclusive. With median 0.5 and spread 1.2 a ratio of 4.7 lies 3.5 spreads
    // away and gets 1.
    return d > outlier_wild ? 2 : d > outlier_far ? 1 : 0;
}

int RatioHistogram::bin_of(double x) const {
    if (!(width > 0) || !std::isfinite(x)) return -1;
    const double k = std::floor((x - lo) / width);
    // The range is checked while k is still a double, since converting a value too large for int
    // is undefined.
    return k >= 0 && k < static_cast<double>(counts.size()) ? static_cast<int>(k) : -1;
}

double histogram_width(std::span<const double> values, int max_bins) {
    std::vector<double> v;
    for (double x : values)
        if (std::isfinite(x)) v.push_back(x);
    if (v.size() < 2) return 0.5;
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) {
        // The quantile's position is cut down to a whole index, without interpolation.
        return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
    };
    const double span = v.back() - v.front();
    // The Freedman-Diaconis rule. The values 0 to 7 have quartiles 1 and 5 by this indexing, so w
    // is 2 * 4 / 2 = 4, which the rounding below lifts to 5.
    double w = 2 * (at(0.75) - at(0.25)) / std::cbrt(static_cast<double>(v.size()));
    // The quartiles coincide when at least the middle half of the values are equal; the full span
    // then sets the width, or 0.5 if that is zero too.
    if (!(w > 0)) w = span > 0 ? span / 10 : 0.5;
    w = std::max(w, span / std::max(max_bins, 1));
    // Round up to 1, 2 or 5 times a power of ten, so that the edges read well.
    const double p = std::pow(10.0, std::floor(std::log10(w)));
    // The small tolerance keeps a width that rounding error put just above a step from jumping to
    // the next one.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (w <= m * p * (1 + 1e-12)) return m * p;
    return 10 * p;
}

RatioHistogram ratio_histogram(const FitTable& t, double width) {
    RatioHistogram h;
    std::vector<std::pair<double, int>> obs; // ratio, head row
    std::vector<int> count_of;
    each_used_observation(t, [&](int head, int n) {
        const double v = row_ratio(t, head);
        if (!std::isfinite(v)) return;
        obs.emplace_back(v, head);
        count_of.push_back(n);
    });
    h.observations = static_cast<int>(obs.size());
    if (!(width > 0)) {
        std::vector<double> r;
        for (const auto& o : obs) r.push_back(o.first);
        width = histogram_width(r);
    }
    h.width = width;
    // The width is already set, but without bins bin_of answers -1 for every value.
    if (obs.empty()) return h;
    double lo = obs[0].first, hi = lo;
    for (const auto& o : obs) lo = std::min(lo, o.first), hi = std::max(hi, o.first);
    // Starting on a multiple of the width puts 0 on a bin edge. With ratios from -1.3 to 2.1 and
    // width 0.5, lo becomes -1.5 and floor(3.6 / 0.5) + 1 gives 8 bins.
    h.lo = std::floor(lo / width) * width;
    const int bins = std::max(1, static_cast<int>(std::floor((hi - h.lo) / width)) + 1);
    h.counts.assign(static_cast<std::size_t>(bins), 0);
    h.lines.resize(static_cast<std::size_t>(bins));
    for (std::size_t k = 0; k < obs.size(); ++k) {
        // The clamp keeps a ratio at either end inside the vectors should the division round
        // across an edge.
        const int b = std::clamp(static_cast<int>(std::floor((obs[k].first - h.lo) / width)), 0, bins - 1);
        ++h.counts[static_cast<std::size_t>(b)];
        // The count rises once per observation, while the line list takes every row of the blend.
        for (int j = 0; j < count_of[k]; ++j)
            h.lines[static_cast<std::size_t>(b)].push_back(t.line_number(obs[k].second + j));
    }
    return h;
}

double normal_count(double x, double sigma, int n, double width) {
    if (!(sigma > 0)) return nan;
    const double z = x / sigma;
    // The normal density at x times n and the bin width: 100 values, sigma 1 and width 0.5 give
    // about 19.9 at x = 0. acos(-1) is pi.
    return n * width * std::exp(-0.5 * z * z) / (sigma * std::sqrt(2 * std::acos(-1.0)));
}

} // namespace inspect
