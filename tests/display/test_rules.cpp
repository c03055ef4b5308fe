// SPDX-License-Identifier: GPL-3.0-or-later
// Tables of cases for the quantum-number map's per-line rules.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "rules.h"

namespace {

// Negative selectors matter here because C++ gives -1 % 2 as -1, not 1. A parity check comparing
// the remainder with 1 would put -1 on the wrong side.
TEST(SideOf, ParityOfTheSelector) {
    const struct { int value, side; } cases[] = {{0, 1}, {1, -1}, {2, 1}, {-1, -1}, {-2, 1}, {7, -1}};
    for (const auto& c : cases) EXPECT_EQ(side_of(c.value), c.side) << "value " << c.value;
}

// Only the flag for the sign of delta is consulted, and any non-zero value turns it on, hence the
// 7 and the -2. INT_MIN must pass on its sign alone, since negating it would overflow.
TEST(ChangeFilters, EachSignNeedsItsOwnFlag) {
    const struct {
        int delta, neg, zero, pos;
        bool passes;
    } cases[] = {
        {-3, 1, 0, 0, true},       {-1, 0, 1, 1, false}, {0, 0, 1, 0, true},  {0, 1, 0, 1, false},
        {1, 0, 0, 1, true},        {5, 1, 1, 0, false},  {-1, 7, 0, 0, true}, {INT_MIN, 1, 0, 0, true},
        {INT_MAX, 0, 0, -2, true}, {2, 0, 0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(change_passes(c.delta, c.neg, c.zero, c.pos), c.passes)
            << "delta " << c.delta << " flags " << c.neg << c.zero << c.pos;
}

TEST(ChangeFilters, BothChangesMustPass) {
    // The initialiser gives the negative, zero and positive flags for A, then the same three for
    // B. Reordering the struct's fields would silently change what this and the other brace lists
    // mean.
    const ChangeFilters only_a_zero_b_pos{0, 1, 0, 0, 0, 1};
    EXPECT_TRUE(changes_pass(0, 1, only_a_zero_b_pos));
    EXPECT_FALSE(changes_pass(0, 0, only_a_zero_b_pos));
    EXPECT_FALSE(changes_pass(1, 1, only_a_zero_b_pos));
    EXPECT_FALSE(changes_pass(-1, -1, only_a_zero_b_pos));
    // With its three flags off, A blocks every line, even though B accepts all changes.
    const ChangeFilters all_a_off{0, 0, 0, 1, 1, 1};
    for (int da = -2; da <= 2; ++da) EXPECT_FALSE(changes_pass(da, 0, all_a_off)) << da;
}

TEST(ChangeOf, DifferenceSaturatesInsteadOfOverflowing) {
    EXPECT_EQ(change_of(5, 3), 2);
    EXPECT_EQ(change_of(3, 5), -2);
    // INT_MAX - (-1) does not fit in an int, and signed overflow is undefined, so the result has
    // to be pinned to the nearest limit.
    EXPECT_EQ(change_of(INT_MAX, -1), INT_MAX);
    EXPECT_EQ(change_of(INT_MIN, 1), INT_MIN);
}

TEST(LineClass, SignOfTheUncertainty) {
    EXPECT_EQ(line_class(0.05), LineClass::microwave);
    EXPECT_EQ(line_class(-0.0001), LineClass::infrared);
    EXPECT_EQ(line_class(0.0), LineClass::none);
    // -0.0 compares equal to zero, so it has no class. A test of the sign bit would call it
    // infrared.
    EXPECT_EQ(line_class(-0.0), LineClass::none);
}

// Any non-zero normalise counts as on: with 5, -0.02 / -0.01 gives 2 and the factor of 0 is
// ignored. With it off, the factor is applied after the absolute value and keeps its own sign, so
// 0.25 * -2 gives a size of -0.5.
TEST(LineSize, NormaliseAndFactor) {
    const struct {
        LineClass cls;
        double r, u;
        int normalise;
        double factor, size;
    } cases[] = {
        // normalise on: |r/u| for both classes, the factor never acts
        {LineClass::microwave, 0.3, 0.1, 1, 10.0, 3.0},
        {LineClass::microwave, -0.3, 0.1, 1, 10.0, 3.0},
        {LineClass::infrared, 0.3, -0.1, 1, 10.0, 3.0},
        {LineClass::infrared, -0.02, -0.01, 5, 0.0, 2.0},
        // normalise off: |r|, times the factor for infrared only
        {LineClass::microwave, -0.25, 0.1, 0, 10.0, 0.25},
        {LineClass::microwave, 0.25, 0.1, 0, 0.0, 0.25},
        {LineClass::infrared, -0.25, -0.1, 0, 10.0, 2.5},
        {LineClass::infrared, 0.25, -0.1, 0, 0.0, 0.0},
        {LineClass::infrared, 0.25, -0.1, 0, -2.0, -0.5},
    };
    // The comparison allows a few units of rounding, which it needs: 0.3 / 0.1 is slightly below 3
    // in doubles.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(line_size(c.cls, c.r, c.u, c.normalise, c.factor), c.size)
            << "r " << c.r << " u " << c.u << " normalise " << c.normalise << " factor " << c.factor;
}

// Side 1 draws sizes strictly below the threshold and side -1 those strictly above. At threshold
// 0, side 1 therefore draws only negative sizes, which a negative factor can produce.
TEST(Threshold, SideSelectsAndEqualIsNeverDrawn) {
    const struct {
        double size, threshold;
        int side;
        bool drawn;
    } cases[] = {
        {0.5, 1.0, 1, true},   {1.5, 1.0, 1, false},  {1.0, 1.0, 1, false}, {0.5, 1.0, -1, false},
        {1.5, 1.0, -1, true},  {1.0, 1.0, -1, false}, {0.0, 0.0, 1, false}, {0.0, 0.0, -1, false},
        {0.01, 0.0, -1, true}, {0.01, 0.0, 1, false}, {-0.5, 0.0, 1, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(below_threshold(c.size, c.threshold, c.side), c.drawn)
            << "size " << c.size << " threshold " << c.threshold << " side " << c.side;
}

// The rows follow k = 191 + 64 * dB, with red = k * dA * (dA - 1), green = k * (1 - |dA|) and blue
// = k * dA * (dA + 1). For dA 3 and dB 1, k is 255 and the factors are 6, -2 and 12. Values
// outside 0 to 255 are expected at this stage.
TEST(ChangeColour, ComponentsBeforeClamping) {
    const struct {
        int da, db;
        ColourParts parts;
    } cases[] = {
        // the nine changes of -1, 0, +1
        {-1, -1, {254, 0, 0}},
        {0, -1, {0, 127, 0}},
        {1, -1, {0, 0, 254}},
        {-1, 0, {382, 0, 0}},
        {0, 0, {0, 191, 0}},
        {1, 0, {0, 0, 382}},
        {-1, 1, {510, 0, 0}},
        {0, 1, {0, 255, 0}},
        {1, 1, {0, 0, 510}},
        // |dA| of 2 or more: all three non-zero, green negative
        {2, 0, {382, -191, 1146}},
        {-2, 0, {1146, -191, 382}},
        {3, 1, {6 * 255, -2 * 255, 12 * 255}},
        // dB beyond +-1: k = 319, 63, -1
        {0, 2, {0, 319, 0}},
        {0, -2, {0, 63, 0}},
        {0, -3, {0, -1, 0}},
        {1, -3, {0, 0, -2}},
        {-2, 2, {6 * 319, -319, 2 * 319}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(change_colour(c.da, c.db), c.parts) << "dA " << c.da << " dB " << c.db;
}

TEST(ChangeColour, HugeChangesSaturate) {
    // Red and blue come to about 7.6e16 and green to about -3.8e9, all beyond a 32-bit int, so
    // each part must saturate separately towards its own sign.
    const ColourParts c = change_colour(20000000, 0);
    EXPECT_EQ(c.red, INT_MAX);
    EXPECT_EQ(c.green, INT_MIN);
    EXPECT_EQ(c.blue, INT_MAX);
}

// The size is the diameter: 0.5 around (3, 7) reaches 0.25 each way. The corners are listed low x,
// low y, high x, high y, and a zero size collapses to the centre point.
TEST(BubbleRect, CircleAroundTheCentre) {
    EXPECT_EQ(bubble_rect(3, 7, 0.5), (BubbleRect{2.75, 6.75, 3.25, 7.25}));
    EXPECT_EQ(bubble_rect(0, -2, 2.0), (BubbleRect{-1.0, -3.0, 1.0, -1.0}));
    EXPECT_EQ(bubble_rect(4, 4, 0.0), (BubbleRect{4.0, 4.0, 4.0, 4.0}));
}

// The first argument is the sum of squares, so 8 over 2 values gives sqrt(4) = 2. A zero count
// gives 0 whatever the sum, instead of a division by zero.
TEST(RmsOf, ZeroCountGivesZero) {
    EXPECT_DOUBLE_EQ(rms_of(0.0, 0), 0.0);
    EXPECT_DOUBLE_EQ(rms_of(5.0, 0), 0.0);
    EXPECT_DOUBLE_EQ(rms_of(8.0, 2), 2.0);
    EXPECT_DOUBLE_EQ(rms_of(0.25, 1), 0.5);
}

TEST(JudgeLine, FiltersClassSizeThresholdInOrder) {
    MapSettings s;
    s.filters = {1, 1, 1, 1, 1, 1};
    s.normalise = 0;
    s.factor = 10.0;
    s.threshold = 1.0;
    s.side = 1;
    const struct {
        int da, db;
        double r, u;
        LineFate fate;
        LineClass cls;
        double size;
    } cases[] = {
        {0, 0, 0.5, 0.1, LineFate::drawn, LineClass::microwave, 0.5},
        {0, 0, 0.5, -0.1, LineFate::hidden, LineClass::infrared, 5.0},
        {0, 0, 0.05, -0.1, LineFate::drawn, LineClass::infrared, 0.5},
        {0, 0, 1.0, 0.1, LineFate::hidden, LineClass::microwave, 1.0},
        {0, 0, 0.5, 0.0, LineFate::skipped, LineClass::none, 0.0},
        {0, 0, 0.0, 0.0, LineFate::skipped, LineClass::none, 0.0},
    };
    // Class and size are checked for hidden lines too: infrared 0.5 times the factor 10 is 5,
    // above the threshold of 1, yet the verdict still carries the 5. A zero uncertainty is skipped
    // with size 0.
    for (const auto& c : cases) {
        const LineVerdict v = judge_line(c.da, c.db, c.r, c.u, s);
        EXPECT_EQ(v.fate, c.fate) << "r " << c.r << " u " << c.u;
        EXPECT_EQ(v.cls, c.cls) << "r " << c.r << " u " << c.u;
        EXPECT_DOUBLE_EQ(v.size, c.size) << "r " << c.r << " u " << c.u;
    }

    // A filtered line is skipped before its class is looked at, and a hidden one keeps its size.
    s.filters = {0, 1, 0, 1, 1, 1};
    EXPECT_EQ(judge_line(1, 0, 0.5, 0.1, s).fate, LineFate::skipped);
    EXPECT_EQ(judge_line(0, 0, 0.5, 0.1, s).fate, LineFate::drawn);
    // Flipping the side swaps the outcome around the same threshold: 0.5 was drawn before and is
    // now hidden, while 1.5 is drawn.
    s.side = -1;
    EXPECT_EQ(judge_line(0, 0, 0.5, 0.1, s).fate, LineFate::hidden);
    EXPECT_EQ(judge_line(0, 0, 1.5, 0.1, s).fate, LineFate::drawn);
    s.normalise = 1;
    EXPECT_EQ(judge_line(0, 0, 0.5, 0.1, s).fate, LineFate::drawn); // 5 > 1
    EXPECT_DOUBLE_EQ(judge_line(0, 0, 0.5, 0.1, s).size, 5.0);
}

// Squaring 1e200 overflows to infinity although the RMS itself fits in a double. For 3e250 and
// 4e250 the result is sqrt((9 + 16) / 2) * 1e250; for three values of 1.5e308 even their unsquared
// sum would overflow.
TEST(Rules, RmsOfSizesWhoseSquaresOverflow) {
    const struct {
        std::vector<double> sizes;
        double rms;
    } cases[] = {
        {{0.5, -0.3}, std::sqrt((0.25 + 0.09) / 2)}, // the plain sum, as always
        {{1e200, -1e200}, 1e200},
        {{3e250, 4e250}, std::sqrt(12.5) * 1e250},
        {{1.5e308, 1.5e308, 1.5e308}, 1.5e308},
        {{1e200, 0.5}, 1e200 / std::sqrt(2.0)}, // the small one only counts in the count
        {{}, 0.0},
    };
    for (const auto& c : cases) {
        double plain = 0;
        LargeSquares large;
        // Both accumulators receive every value, and rms_of gets the two together with the full
        // count.
        for (double v : c.sizes) {
            plain += v * v;
            large.add(v);
        }
        const int n = static_cast<int>(c.sizes.size());
        EXPECT_DOUBLE_EQ(rms_of(plain, large, n), c.rms) << n << " sizes from " << (n ? c.sizes[0] : 0);
        // While the plain sum is finite, the overload taking LargeSquares must return exactly what
        // the simple one does, so this uses exact equality and not the tolerant comparison.
        if (std::isfinite(plain)) {
            EXPECT_EQ(rms_of(plain, large, n), rms_of(plain, n)) << "bit for bit";
        }
    }
}

TEST(Rules, WhatTheGraphCanPlace) {
    const double limit = 1e249;
    const double inf = std::numeric_limits<double>::infinity();
    // The limit is inclusive in both directions.
    for (double v : {0.0, -1.0, 1e249, -1e249, 5e-324}) EXPECT_TRUE(value_showable(v, limit)) << v;
    // NaN must be refused as well. It fails every ordered comparison, so a check that only asks
    // whether the magnitude exceeds the limit would let it through.
    for (double v : {1.0001e249, -1e300, inf, -inf, std::nan("")})
        EXPECT_FALSE(value_showable(v, limit)) << v;
    EXPECT_TRUE(rect_showable(bubble_rect(3, 7, 0.5), limit));
    EXPECT_FALSE(rect_showable(bubble_rect(3, 7, inf), limit));
    // The edges decide: half of 3e249 is 1.5e249, past the limit of 1e249.
    EXPECT_FALSE(rect_showable(bubble_rect(3, 7, 3e249), limit));
    EXPECT_FALSE(rect_showable(bubble_rect(3, 7, std::nan("")), limit));

    const double x[] = {1, inf, 3, 4, 5};
    const double y[] = {0.1, 0.2, std::nan(""), -1e300, 0.5};
    // Points 1, 2 and 3 each have one bad coordinate, and that is enough to count them.
    EXPECT_EQ(unshowable_points(x, y, 5, limit), 3);
    // Without an x array only y is judged, so the infinite x at index 1 no longer counts.
    EXPECT_EQ(unshowable_points(nullptr, y, 5, limit), 2);
    EXPECT_EQ(unshowable_points(x, y, 1, limit), 0);
}

} // namespace
