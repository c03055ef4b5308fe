// SPDX-License-Identifier: GPL-3.0-or-later
// The grid index of drawn points and bubbles.
#include "point_index.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace inspect {

namespace {

bool usable(const DrawnItem& it) {
    return std::isfinite(it.x) && std::isfinite(it.y) && std::isfinite(it.d);
}

int clamp_cell(double v, double origin, double size, int n) {
    const double c = std::floor((v - origin) / size);
    if (!(c > 0)) return 0; // also NaN
    return c >= n - 1 ? n - 1 : static_cast<int>(c);
}

} // namespace

void PointIndex::build(std::span<const DrawnItem> items) {
    items_ = items;
    order_.clear();
    start_.clear();
    cell_rmax_.clear();
    rmax_ = 0;
    nx_ = ny_ = 0;
    std::size_t n = 0;
    double x1 = 0, y1 = 0;
    for (const DrawnItem& it : items) {
        if (!usable(it)) continue;
        if (n == 0) {
            x0_ = x1 = it.x;
            y0_ = y1 = it.y;
        } else {
            x0_ = std::min(x0_, it.x), x1 = std::max(x1, it.x);
            y0_ = std::min(y0_, it.y), y1 = std::max(y1, it.y);
        }
        ++n;
    }
    if (n == 0) return;
    // About one item per cell, square in cell counts: the data's aspect says nothing about the screen's.
    const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))));
    nx_ = x1 > x0_ ? side : 1;
    ny_ = y1 > y0_ ? side : 1;
    cw_ = x1 > x0_ ? (x1 - x0_) / nx_ : 1.0;
    ch_ = y1 > y0_ ? (y1 - y0_) / ny_ : 1.0;
    if (!(cw_ > 0) || !std::isfinite(cw_)) cw_ = 1.0, nx_ = 1;
    if (!(ch_ > 0) || !std::isfinite(ch_)) ch_ = 1.0, ny_ = 1;

    const std::size_t cells = static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_);
    start_.assign(cells + 1, 0);
    cell_rmax_.assign(cells, 0.0);
    std::vector<int> cell_of(items.size(), -1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DrawnItem& it = items[i];
        if (!usable(it)) continue;
        const int c = clamp_cell(it.y, y0_, ch_, ny_) * nx_ + clamp_cell(it.x, x0_, cw_, nx_);
        cell_of[i] = c;
        ++start_[static_cast<std::size_t>(c) + 1];
        const double r = std::fabs(it.d) / 2;
        cell_rmax_[static_cast<std::size_t>(c)] = std::max(cell_rmax_[static_cast<std::size_t>(c)], r);
        rmax_ = std::max(rmax_, r);
    }
    for (std::size_t c = 0; c < cells; ++c) start_[c + 1] += start_[c];
    order_.resize(n);
    std::vector<int> fill(start_.begin(), start_.end() - 1);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (cell_of[i] >= 0)
            order_[static_cast<std::size_t>(fill[static_cast<std::size_t>(cell_of[i])]++)] =
                static_cast<int>(i);
}

namespace {

// How far (x, y) lies from an item, in pick boxes (1 is the edge of the box): from a marker's centre,
// or from the nearer of a bubble's centre and its outline. The bubbles are hollow, so the inside of
// a large one is not on it.
double pick_distance(const DrawnItem& it, double x, double y, double hx, double hy) {
    const double u = (x - it.x) / hx, v = (y - it.y) / hy;
    const double centre = std::sqrt(u * u + v * v);
    const double r = std::fabs(it.d) / 2;
    if (r == 0 || centre == 0) return centre;
    // Along the ray from the centre, the outline lies where the circle's equation reaches 1.
    const double ru = r / hx, rv = r / hy;
    const double rho = std::sqrt((u / ru) * (u / ru) + (v / rv) * (v / rv));
    return std::min(centre, centre * std::fabs(1 - 1 / rho));
}

} // namespace

void PointIndex::find(double x, double y, double hx, double hy, std::vector<int>& out) const {
    out.clear();
    if (order_.empty() || !std::isfinite(x) || !std::isfinite(y) || !(hx > 0) || !(hy > 0)) return;
    const double reach_x = hx + rmax_, reach_y = hy + rmax_;
    if (x + reach_x < x0_ || y + reach_y < y0_ || x - reach_x > x0_ + cw_ * nx_ ||
        y - reach_y > y0_ + ch_ * ny_)
        return;
    const int ix0 = clamp_cell(x - reach_x, x0_, cw_, nx_), ix1 = clamp_cell(x + reach_x, x0_, cw_, nx_);
    const int iy0 = clamp_cell(y - reach_y, y0_, ch_, ny_), iy1 = clamp_cell(y + reach_y, y0_, ch_, ny_);
    std::vector<std::pair<double, int>> found;
    for (int iy = iy0; iy <= iy1; ++iy) {
        // How far the point lies from this row of cells (0 inside it); the outermost cells also hold
        // the items beyond the grid's edge, so they reach to infinity.
        const double lo_y = iy == 0 ? -INFINITY : y0_ + ch_ * iy;
        const double hi_y = iy == ny_ - 1 ? INFINITY : y0_ + ch_ * (iy + 1);
        const double gap_y = y < lo_y ? lo_y - y : (y > hi_y ? y - hi_y : 0.0);
        for (int ix = ix0; ix <= ix1; ++ix) {
            const std::size_t c =
                static_cast<std::size_t>(iy) * static_cast<std::size_t>(nx_) + static_cast<std::size_t>(ix);
            if (start_[c] == start_[c + 1]) continue;
            const double lo_x = ix == 0 ? -INFINITY : x0_ + cw_ * ix;
            const double hi_x = ix == nx_ - 1 ? INFINITY : x0_ + cw_ * (ix + 1);
            const double gap_x = x < lo_x ? lo_x - x : (x > hi_x ? x - hi_x : 0.0);
            const double r = cell_rmax_[c];
            if (gap_x > hx + r || gap_y > hy + r) continue;
            for (int k = start_[c]; k < start_[c + 1]; ++k) {
                const int i = order_[static_cast<std::size_t>(k)];
                const DrawnItem& it = items_[static_cast<std::size_t>(i)];
                const double d = pick_distance(it, x, y, hx, hy);
                if (d <= 1) found.emplace_back(d, i);
            }
        }
    }
    std::sort(found.begin(), found.end(), [this](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        const DrawnItem& p = items_[static_cast<std::size_t>(a.second)];
        const DrawnItem& q = items_[static_cast<std::size_t>(b.second)];
        if (std::fabs(p.d) != std::fabs(q.d)) return std::fabs(p.d) < std::fabs(q.d);
        return p.row < q.row;
    });
    out.reserve(found.size());
    for (const auto& f : found) out.push_back(f.second);
}

} // namespace inspect
