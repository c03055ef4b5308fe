// SPDX-License-Identifier: GPL-3.0-or-later
// The quantum-number map's per-line rules as pure functions of numbers: no panel, no graph, no store.
#pragma once

#include <cmath>

// The kind of a line by the sign of its experimental uncertainty.
enum class LineClass {
    none,      // uncertainty 0: never drawn, never counted
    microwave, // uncertainty > 0
    infrared,  // uncertainty < 0
};

// The six change filters of the map; a flag is on when non-zero.
struct ChangeFilters {
    int da_neg = 0, da_zero = 0, da_pos = 0;
    int db_neg = 0, db_zero = 0, db_pos = 0;
};

// Colour components as the colour rule computes them, before any clamping.
struct ColourParts {
    int red = 0, green = 0, blue = 0;
    bool operator==(const ColourParts&) const = default;
};

// Bounding rectangle of a bubble, in graph coordinates.
struct BubbleRect {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const BubbleRect&) const = default;
};

// +1 for an even value, -1 for an odd one (negative values included): -1 raised to `value`.
int side_of(int value);

// Change of a quantum number, up - low, held to the int range so that no overflow can occur.
int change_of(int up, int low);

// True when a change passes its three flags: below 0 needs `neg`, 0 needs `zero`, above 0 needs `pos`.
bool change_passes(int delta, int neg, int zero, int pos);

// True when both changes pass their filters.
bool changes_pass(int delta_a, int delta_b, const ChangeFilters& f);

// Class of a line from its uncertainty u.
LineClass line_class(double u);

// Unscaled bubble size of a line of class c (not `none`) with residual r and uncertainty u:
// |r / u| when `normalise` is non-zero, else |r|, times `factor` for infrared lines only.
double line_size(LineClass c, double r, double u, int normalise, double factor);

// True when a line of this size is drawn: side * size < side * threshold, strictly, so a size equal
// to the threshold is never drawn. `side` is +1 or -1.
bool below_threshold(double size, double threshold, int side);

// Colour rule: k = 64 dB + 191; red = (dA^2 - dA) k, green = (1 - |dA|) k, blue = (dA^2 + dA) k.
// Components may lie outside 0..255; the colour maker clamps them. Products beyond the int range
// (changes of tens of thousands) saturate instead of overflowing.
ColourParts change_colour(int delta_a, int delta_b);

// Rectangle of a circle of diameter d centred on (a_up, b_up).
BubbleRect bubble_rect(int a_up, int b_up, double d);

// Root mean square from a sum of squares over `count` values; 0.0 when count is 0 or less.
double rms_of(double sum_of_squares, int count);

// The squares of the values too large for a plain sum of squares to hold, summed scaled down, so that
// sizes whose squares overflow a double still give their root mean square. Values below 1e100 are
// left out: their squares cannot overflow a sum, nor weigh against one that did.
struct LargeSquares {
    double scaled_sum = 0.0;
    void add(double v);
    double rms(int count) const; // 0.0 when count is 0 or less
};

// rms_of(plain_sum, count) while the plain sum of squares is finite, else the large values' RMS.
double rms_of(double plain_sum, const LargeSquares& large, int count);

// True when v is a coordinate the graph can place: finite and of magnitude up to `limit`.
inline bool value_showable(double v, double limit) {
    return std::isfinite(v) && std::fabs(v) <= limit;
}

// True when all four corners of r are.
inline bool rect_showable(const BubbleRect& r, double limit) {
    return value_showable(r.x1, limit) && value_showable(r.y1, limit) && value_showable(r.x2, limit) &&
           value_showable(r.y2, limit);
}

// Points among n that the graph cannot place: an x (when x is not null) or a y that is not showable.
int unshowable_points(const double* x, const double* y, int n, double limit);

// One line's verdict in the map.
enum class LineFate {
    skipped, // rejected by a filter or zero uncertainty: counted nowhere
    hidden,  // held back by the threshold
    drawn,
};

struct MapSettings {
    ChangeFilters filters;
    int normalise = 0;
    double factor = 1.0;
    double threshold = 0.0;
    int side = 1;
};

struct LineVerdict {
    LineFate fate = LineFate::skipped;
    LineClass cls = LineClass::none;
    double size = 0.0; // unscaled; valid for hidden and drawn lines
};

// Applies filters, class, size and threshold, in that order, to one line.
LineVerdict judge_line(int delta_a, int delta_b, double r, double u, const MapSettings& s);
