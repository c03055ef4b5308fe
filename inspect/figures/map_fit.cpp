// SPDX-License-Identifier: GPL-3.0-or-later
// The grid step, the fitted bubble scale and the legend's round size.
#include "map_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace inspect::map_fit {
namespace {

// A quotient that should be a whole number may lie just below it: floor a hair above.
constexpr double hair = 1e-9;

double floor_to(double v, double unit) {
    return std::floor(v / unit * (1 + hair)) * unit;
}

bool usable(double v) {
    return std::isfinite(v) && v > 0;
}

// The smallest gap between distinct values, or 0 for fewer than two.
double smallest_gap(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    double gap = 0;
    for (std::size_t k = 1; k < v.size(); ++k) {
        const double d = v[k] - v[k - 1];
        if (d > 0 && (gap == 0 || d < gap)) gap = d;
    }
    return gap;
}

} // namespace

double grid_step(std::span<const DrawnItem> bubbles) {
    std::vector<double> xs, ys;
    xs.reserve(bubbles.size());
    ys.reserve(bubbles.size());
    for (const DrawnItem& b : bubbles) {
        xs.push_back(b.x);
        ys.push_back(b.y);
    }
    const double gx = smallest_gap(std::move(xs)), gy = smallest_gap(std::move(ys));
    if (gx > 0 && gy > 0) return std::min(gx, gy);
    if (gx > 0 || gy > 0) return std::max(gx, gy);
    return 1;
}

double largest_size(std::span<const DrawnItem> bubbles) {
    double largest = 0;
    for (const DrawnItem& b : bubbles)
        if (std::isfinite(b.size)) largest = std::max(largest, b.size);
    return largest;
}

double fitted_scale(double step, double largest, double maximum) {
    if (!usable(step) || !usable(largest)) return 0;
    const double wanted = step / largest;
    if (!usable(wanted) || wanted >= maximum) return maximum;
    return floor_to(wanted, std::pow(10.0, std::floor(std::log10(wanted)) - 2));
}

double round_size_below(double largest) {
    if (!usable(largest)) return 0;
    const double power = std::pow(10.0, std::floor(std::log10(largest)));
    const double m = largest / power * (1 + hair);
    return (m >= 5 ? 5 : m >= 2 ? 2 : 1) * power;
}

} // namespace inspect::map_fit
