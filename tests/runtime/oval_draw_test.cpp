// SPDX-License-Identifier: GPL-3.0-or-later
// How the graph draws its ovals: rings in their own colours whatever the order of colours, a bubble
// smaller than a pixel as the pixel that holds its centre, the last one on top.
#include "common.h"

#include <QApplication>
#include <qcustomplot.h>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

namespace {

constexpr int white = 0xFFFFFF;

class OvalDrawing : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        ASSERT_EQ(SetAxisScalingMode(panel, ids::Graph, VAL_XAXIS, VAL_MANUAL, 0, 100), 0);
        ASSERT_EQ(SetAxisScalingMode(panel, ids::Graph, VAL_LEFT_YAXIS, VAL_MANUAL, 0, 100), 0);
        // Grid lines would cross the pixels looked at.
        plot()->xAxis->grid()->setVisible(false);
        plot()->yAxis->grid()->setVisible(false);
        QApplication::processEvents();
        ASSERT_GT(plot()->axisRect()->width(), 200);
        ASSERT_GT(plot()->axisRect()->height(), 200);
    }
    QCustomPlot* plot() const { return seam::graph_plot(panel, ids::Graph); }

    // The graph as drawn at its own size, so that its pixel coordinates hold for the image.
    QImage render() const {
        return plot()
            ->toPixmap(plot()->width(), plot()->height(), 1.0)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    static int at(const QImage& image, int x, int y) {
        return static_cast<int>(image.pixel(x, y) & 0xFFFFFF);
    }

    // Data coordinates of the graph pixel coordinate (px, py).
    double dataX(double px) const { return plot()->xAxis->pixelToCoord(px); }
    double dataY(double py) const { return plot()->yAxis->pixelToCoord(py); }

    // A bubble of diameter d pixels (both ways) centred at graph pixel coordinate (px, py).
    int bubble(double px, double py, double d, int color, int fill = VAL_TRANSPARENT) {
        return PlotOval(panel, ids::Graph, dataX(px - d / 2), dataY(py - d / 2), dataX(px + d / 2),
                        dataY(py + d / 2), color, fill);
    }
};

// A graph pixel coordinate k is the middle of image pixel k (QCustomPlot shifts antialiased drawing by
// half a pixel), so a centre at c lies in pixel floor(c + 0.5).
int pixelOf(double c) {
    return static_cast<int>(std::floor(c + 0.5));
}

TEST_F(OvalDrawing, BubbleBelowAPixelIsThePixelThatHoldsItsCentre) {
    const double left = plot()->axisRect()->left() + 40.0, top = plot()->axisRect()->top() + 40.0;
    const double phases[] = {0.05, 0.3, 0.49, 0.51, 0.7, 0.95};
    struct Placed {
        int x, y, color;
    };
    std::vector<Placed> placed;
    int n = 0;
    for (double fx : phases)
        for (double fy : phases) {
            const double px = left + 12.0 * (n % 6) + fx, py = top + 12.0 * (n / 6) + fy;
            const int color = n % 2 ? 0xC00000 : 0x0000C0;
            const double d = 0.2 + 0.7 * (n % 3) / 2; // 0.2 to 0.9 pixels
            ASSERT_GT(bubble(px, py, d, color), 0);
            placed.push_back({pixelOf(px), pixelOf(py), color});
            ++n;
        }
    const QImage image = render();
    for (const Placed& p : placed) {
        EXPECT_EQ(at(image, p.x, p.y), p.color) << "pixel " << p.x << "," << p.y;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy) {
                    EXPECT_EQ(at(image, p.x + dx, p.y + dy), white)
                        << "beside pixel " << p.x << "," << p.y << " at " << dx << "," << dy;
                }
    }
}

TEST_F(OvalDrawing, OnOnePixelTheLastBubbleDrawnShows) {
    const double x = plot()->axisRect()->left() + 60.3, y = plot()->axisRect()->top() + 60.6;
    // Red is met first elsewhere, so a drawing by colour alone would put blue on top.
    ASSERT_GT(bubble(x + 30, y, 0.5, 0xFF0000), 0);
    ASSERT_GT(bubble(x, y, 0.5, 0x0000FF), 0);
    ASSERT_GT(bubble(x, y, 0.3, 0xFF0000), 0);
    ASSERT_GT(bubble(x + 50, y, 0.5, 0x0000FF), 0);
    const QImage image = render();
    EXPECT_EQ(at(image, pixelOf(x), pixelOf(y)), 0xFF0000);
    EXPECT_EQ(at(image, pixelOf(x + 30), pixelOf(y)), 0xFF0000);
    EXPECT_EQ(at(image, pixelOf(x + 50), pixelOf(y)), 0x0000FF);
}

TEST_F(OvalDrawing, TinyBubbleTakesItsOutlineOrElseItsFill) {
    const struct {
        int color, fill, shows;
    } cases[] = {
        {0x00A000, VAL_TRANSPARENT, 0x00A000},
        {0x00A000, 0xA000A0, 0x00A000},
        {VAL_TRANSPARENT, 0xA000A0, 0xA000A0},
        {VAL_TRANSPARENT, VAL_TRANSPARENT, white},
    };
    const double x = plot()->axisRect()->left() + 30.4, y = plot()->axisRect()->top() + 80.2;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        ASSERT_GT(bubble(x + 20.0 * static_cast<double>(i), y, 0.6, cases[i].color, cases[i].fill), 0);
    const QImage image = render();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(at(image, pixelOf(x + 20.0 * static_cast<double>(i)), pixelOf(y)), cases[i].shows)
            << "case " << i;
}

// Rings of five colours in turn, each on its own: every ring's pixels are its colour over white, some
// only partly covered (antialiased), and its middle stays empty.
TEST_F(OvalDrawing, InterleavedColoursKeepEachRingItsOwn) {
    const int colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF00FF, 0x000000};
    struct Ring {
        double x, y;
        int color;
    };
    std::vector<Ring> rings;
    const double left = plot()->axisRect()->left() + 20.0, top = plot()->axisRect()->top() + 20.0;
    for (int i = 0; i < 60; ++i) {
        const Ring r{left + 16.0 * (i % 10) + 0.3 * (i % 3), top + 16.0 * (i / 10) + 0.25 * (i % 4),
                     colours[(i * 3) % 5]};
        ASSERT_GT(bubble(r.x, r.y, 9.0, r.color), 0);
        rings.push_back(r);
    }
    // A flat ellipse, a pixel high at most but long: drawn as an ellipse, not one pixel.
    const double fx = left + 40.0, fy = top + 120.0;
    ASSERT_GT(PlotOval(panel, ids::Graph, dataX(fx - 6), dataY(fy - 0.25), dataX(fx + 6), dataY(fy + 0.25),
                       0x0000FF, VAL_TRANSPARENT),
              0);
    const QImage image = render();
    for (const Ring& r : rings) {
        const int cr = (r.color >> 16) & 0xFF, cg = (r.color >> 8) & 0xFF, cb = r.color & 0xFF;
        int inked = 0, partial = 0;
        for (int y = pixelOf(r.y) - 6; y <= pixelOf(r.y) + 6; ++y)
            for (int x = pixelOf(r.x) - 6; x <= pixelOf(r.x) + 6; ++x) {
                const int p = at(image, x, y);
                if (p == white) continue;
                ++inked;
                // A blend a * colour + (1 - a) * white has the same a in every channel.
                const int pr = (p >> 16) & 0xFF, pg = (p >> 8) & 0xFF, pb = p & 0xFF;
                double a = -1;
                bool same = true;
                for (const auto& [pixel, colour] :
                     {std::pair{pr, cr}, std::pair{pg, cg}, std::pair{pb, cb}}) {
                    if (colour == 255) {
                        same = same && pixel >= 253;
                        continue;
                    }
                    const double c = (255.0 - pixel) / (255 - colour);
                    if (a < 0) a = c;
                    same = same && std::abs(c - a) < 0.03;
                }
                EXPECT_TRUE(same) << "ring at " << r.x << "," << r.y << " colour " << std::hex << r.color
                                  << " has pixel " << p << " at " << std::dec << x << "," << y;
                if (a > 0.05 && a < 0.95) ++partial;
            }
        EXPECT_GE(inked, 20) << "ring at " << r.x << "," << r.y;
        EXPECT_GT(partial, 0) << "ring at " << r.x << "," << r.y << " is not antialiased";
        for (int d = -2; d <= 2; ++d) EXPECT_EQ(at(image, pixelOf(r.x) + d, pixelOf(r.y)), white);
    }
    int flat = 0;
    for (int x = pixelOf(fx) - 8; x <= pixelOf(fx) + 8; ++x)
        for (int y = pixelOf(fy) - 2; y <= pixelOf(fy) + 2; ++y)
            if (at(image, x, y) != white) ++flat;
    EXPECT_GE(flat, 10);
}

// Tiny bubbles in pairs of colours, one pair sharing its place (the later one shows there): each is one
// pixel of its own colour, drawn at the graph's size and in an export far larger than the screen.
TEST_F(OvalDrawing, TinyBubblesAreOnePixelEachAtAnySize) {
    constexpr int green = 0x00C000, magenta = 0xC000C0;
    const double left = plot()->axisRect()->left() + 10.0, top = plot()->axisRect()->top() + 10.0;
    int greens = 0, magentas = 0;
    for (int i = 0; i < 48; ++i) {
        const bool isGreen = i % 2 == 0;
        ASSERT_GT(bubble(left + 9.0 * (i % 12) + 0.37, top + 11.0 * (i / 12) + 0.61, 0.04,
                         isGreen ? green : magenta),
                  0);
        ++(isGreen ? greens : magentas);
    }
    // On a magenta one's place: green, the colour met first, still shows there, as the later one.
    ASSERT_GT(bubble(left + 9.0 + 0.37, top + 0.61, 0.03, green), 0);
    ++greens, --magentas;
    for (const QSize size : {plot()->size(), QSize(3000, 2000)}) {
        const QImage image = plot()
                                 ->toPixmap(size.width(), size.height(), 1.0)
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        int g = 0, m = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int p = at(image, x, y);
                g += p == green;
                m += p == magenta;
            }
        EXPECT_EQ(g, greens) << size.width() << "x" << size.height();
        EXPECT_EQ(m, magentas) << size.width() << "x" << size.height();
    }
}

// Rings placed by pixel on axes reversed or logarithmic look as they do on plain axes at those pixels.
TEST_F(OvalDrawing, RingsSitWhereTheAxesPutThemWhateverTheAxes) {
    // Margins held, so that the axes' numbers do not move the plot area between the drawings.
    const QMargins margins = plot()->axisRect()->margins();
    plot()->axisRect()->setAutoMargins(QCP::msNone);
    plot()->axisRect()->setMargins(margins);
    plot()->replot();
    const double left = plot()->axisRect()->left() + 30.0, top = plot()->axisRect()->top() + 30.0;
    const struct {
        double x, y, d;
        int color;
    } rings[] = {{left + 0.3, top + 0.7, 9, 0xFF0000},
                 {left + 40.6, top + 10.2, 15.5, 0x0000FF},
                 {left + 90.1, top + 60.9, 4.2, 0x008000}};
    const auto drawRings = [&] {
        EXPECT_EQ(DeleteGraphPlot(panel, ids::Graph, -1, 1), 0);
        plot()->replot();
        for (const auto& r : rings) EXPECT_GT(bubble(r.x, r.y, r.d, r.color), 0);
        return render();
    };
    const QImage plain = drawRings();
    const struct {
        const char* name;
        bool xReversed, yReversed, yLog;
    } axes[] = {{"x reversed", true, false, false},
                {"y reversed", false, true, false},
                {"both reversed", true, true, false},
                {"y logarithmic", false, false, true}};
    for (const auto& a : axes) {
        plot()->xAxis->setRangeReversed(a.xReversed);
        plot()->yAxis->setRangeReversed(a.yReversed);
        plot()->yAxis->setScaleType(a.yLog ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
        ASSERT_EQ(SetAxisScalingMode(panel, ids::Graph, VAL_LEFT_YAXIS, VAL_MANUAL, a.yLog ? 1 : 0,
                                     a.yLog ? 1000 : 100),
                  0);
        const QImage image = drawRings();
        int inked = 0;
        for (const auto& r : rings) {
            const int r0 = static_cast<int>(r.d / 2) + 3;
            for (int y = pixelOf(r.y) - r0; y <= pixelOf(r.y) + r0; ++y)
                for (int x = pixelOf(r.x) - r0; x <= pixelOf(r.x) + r0; ++x) {
                    const QRgb p = image.pixel(x, y), q = plain.pixel(x, y);
                    inked += at(plain, x, y) != white;
                    const int diff = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                               std::abs(qBlue(p) - qBlue(q))});
                    ASSERT_LE(diff, 2) << a.name << ": pixel " << x << "," << y;
                }
        }
        EXPECT_GT(inked, 60) << a.name;
    }
}

} // namespace
