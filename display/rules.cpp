// SPDX-License-Identifier: GPL-3.0-or-later
// The quantum-number map's per-line rules.
#include "rules.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Exact for every product below 2^53; the rest saturates, where the colour maker clamps anyway.
int saturate(double v) {
    // Clamping comes before the cast because converting a double outside the int range is
    // undefined.
    return static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

} // namespace

int side_of(int value) {
    return static_cast<int>(std::pow(-1.0, value));
}

int change_of(int up, int low) {
    // Widened before subtracting: INT_MAX minus -1 would already overflow as an int.
    const long long d = static_cast<long long>(up) - low;
    return static_cast<int>(std::clamp<long long>(d, INT_MIN, INT_MAX));
}

bool change_passes(int delta, int neg, int zero, int pos) {
    if (delta < 0) return neg != 0;
    if (delta == 0) return zero != 0;
    return pos != 0;
}

bool changes_pass(int delta_a, int delta_b, const ChangeFilters& f) {
    return change_passes(delta_a, f.da_neg, f.da_zero, f.da_pos) &&
           change_passes(delta_b, f.db_neg, f.db_zero, f.db_pos);
}

LineClass line_class(double u) {
    if (u > 0) return LineClass::microwave;
    if (u < 0) return LineClass::infrared;
    // A NaN uncertainty fails both comparisons and lands here too, so judge_line skips it.
    return LineClass::none;
}

double line_size(LineClass c, double r, double u, int normalise, double factor) {
    // A zero u would divide by zero here; judge_line returns before that. Normalised infrared
    // sizes do not take the factor.
    if (normalise != 0) return std::fabs(r / u);
    if (c == LineClass::infrared) return std::fabs(r) * factor;
    return std::fabs(r);
}

bool below_threshold(double size, double threshold, int side) {
    // With side -1 the test flips: size 5 against threshold 3 gives -5 < -3, so the larger sizes
    // are drawn. A NaN size compares false and stays hidden.
    return side * size < side * threshold;
}

ColourParts change_colour(int delta_a, int delta_b) {
    const double a = delta_a;
    // dB of -1, 0 and 1 give k = 127, 191 and 255. With dB = 0, dA = -1 yields red 382 and no
    // green or blue; dA = 0 yields green 191 alone.
    const double k = 64.0 * delta_b + 191.0;
    ColourParts c;
    c.red = saturate((a * a - a) * k);
    // Truncation toward zero, as the conversion of a double gives; exact for these integer operands.
    c.green = saturate((1.0 - std::fabs(a)) * k);
    c.blue = saturate((a * a + a) * k);
    return c;
}

BubbleRect bubble_rect(int a_up, int b_up, double d) {
    return {a_up - d / 2, b_up - d / 2, a_up + d / 2, b_up + d / 2};
}

double rms_of(double sum_of_squares, int count) {
    return count > 0 ? std::sqrt(sum_of_squares / count) : 0.0;
}

namespace {

// 2^-527 takes the largest double down far enough that billions of its squares still sum.
constexpr double square_scale = 0x1p-527;
constexpr double large_value = 1e100;

} // namespace

void LargeSquares::add(double v) {
    // Written as a negated test so that NaN is left out as well.
    if (!(std::fabs(v) > large_value)) return;
    const double s = v * square_scale;
    scaled_sum += s * s;
}

double LargeSquares::rms(int count) const {
    // The scale leaves the root once, so one division undoes it. The count covers every value,
    // including those add() left out.
    return count > 0 ? std::sqrt(scaled_sum / count) / square_scale : 0.0;
}

double rms_of(double plain_sum, const LargeSquares& large, int count) {
    return std::isfinite(plain_sum) ? rms_of(plain_sum, count) : large.rms(count);
}

int unshowable_points(const double* x, const double* y, int n, double limit) {
    int count = 0;
    // A point with both coordinates bad counts once.
    for (int i = 0; i < n; ++i)
        if ((x != nullptr && !value_showable(x[i], limit)) || !value_showable(y[i], limit)) ++count;
    return count;
}

LineVerdict judge_line(int delta_a, int delta_b, double r, double u, const MapSettings& s) {
    LineVerdict v;
    if (!changes_pass(delta_a, delta_b, s.filters)) return v;
    v.cls = line_class(u);
    // Leaves fate at skipped and size at 0.
    if (v.cls == LineClass::none) return v;
    v.size = line_size(v.cls, r, u, s.normalise, s.factor);
    v.fate = below_threshold(v.size, s.threshold, s.side) ? LineFate::drawn : LineFate::hidden;
    return v;
}
