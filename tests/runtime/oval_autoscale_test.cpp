// SPDX-License-Identifier: GPL-3.0-or-later
// Ovals and autoscale: after every oval the axes show what a full autoscale of everything plotted gives,
// whether the oval widens the ovals' bounds or not, after a hand on the axes, a view's extent, an export
// or a deletion.
#include "common.h"

#include "host/host.h"

#include <QApplication>
#include <qcustomplot.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

struct Ranges {
    double xlo = 0, xhi = 0, ylo = 0, yhi = 0;
    bool operator==(const Ranges&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Ranges& r) {
    return out << "x " << r.xlo << ".." << r.xhi << ", y " << r.ylo << ".." << r.yhi;
}

class OvalAutoscale : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        ASSERT_EQ(SetAxisScalingMode(panel, ids::Graph, VAL_XAXIS, VAL_AUTOSCALE, 0, 0), 0);
        ASSERT_EQ(SetAxisScalingMode(panel, ids::Graph, VAL_LEFT_YAXIS, VAL_AUTOSCALE, 0, 0), 0);
    }
    QCustomPlot* plot() const { return seam::graph_plot(panel, ids::Graph); }

    // The ranges the axes show now.
    Ranges shown() const {
        Ranges r;
        EXPECT_EQ(GetAxisScalingMode(panel, ids::Graph, VAL_XAXIS, nullptr, &r.xlo, &r.xhi), 0);
        EXPECT_EQ(GetAxisScalingMode(panel, ids::Graph, VAL_LEFT_YAXIS, nullptr, &r.ylo, &r.yhi), 0);
        return r;
    }
    // The ranges a full autoscale of everything plotted gives (asking for autoscale again recomputes it).
    Ranges autoscaled() const {
        EXPECT_EQ(SetAxisScalingMode(panel, ids::Graph, VAL_XAXIS, VAL_AUTOSCALE, 0, 0), 0);
        EXPECT_EQ(SetAxisScalingMode(panel, ids::Graph, VAL_LEFT_YAXIS, VAL_AUTOSCALE, 0, 0), 0);
        return shown();
    }
    int oval(double x1, double y1, double x2, double y2, int color = 0xC00000) {
        return PlotOval(panel, ids::Graph, x1, y1, x2, y2, color, VAL_TRANSPARENT);
    }
};

// Ovals one after another, each widening one side of the bounds or none: the axes follow at once.
TEST_F(OvalAutoscale, EachOvalLeavesTheRangesOfAFullAutoscale) {
    const struct {
        const char* what;
        double x1, y1, x2, y2;
        bool widens;
    } steps[] = {
        {"the first", 10, 20, 12, 22, true},
        {"inside", 10.5, 20.5, 11.5, 21.5, false},
        {"left", 4, 20, 5, 21, true},
        {"right", 11, 20, 30, 21, true},
        {"below", 11, -7, 12, 21, true},
        {"above", 11, 20, 12, 40, true},
        {"inside again", 6, 0, 8, 2, false},
        {"corners reversed", 31, 41, 29, 39, true},
        {"on the bounds", 4, -7, 31, 41, false},
    };
    Ranges before;
    for (const auto& s : steps) {
        ASSERT_GT(oval(s.x1, s.y1, s.x2, s.y2), 0) << s.what;
        const Ranges now = shown();
        EXPECT_EQ(now, autoscaled()) << s.what;
        if (s.widens)
            EXPECT_NE(now, before) << s.what;
        else
            EXPECT_EQ(now, before) << s.what;
        before = now;
    }
}

// An axis moved by hand (a zoom, another part of the program) while autoscale is on: the next oval,
// even one inside the bounds, autoscales again as it always did.
TEST_F(OvalAutoscale, AnAxisMovedByHandIsAutoscaledAgainByTheNextOval) {
    ASSERT_GT(oval(0, 0, 10, 10), 0);
    const Ranges expected = shown();
    for (QCPAxis* axis : {plot()->xAxis, plot()->yAxis}) {
        axis->setRange(-500, 500);
        ASSERT_NE(shown(), expected);
        ASSERT_GT(oval(4, 4, 5, 5), 0);
        EXPECT_EQ(shown(), expected) << (axis == plot()->xAxis ? "x" : "y");
    }
}

// A view's extent counts for autoscale; an export leaves it out while it draws and puts it back.
TEST_F(OvalAutoscale, AViewsExtentAndAnExportLeaveTheNextOvalAsAFullAutoscale) {
    ASSERT_GT(oval(0, 0, 10, 10), 0);
    const Ranges ovalsAlone = shown();
    const QRectF span(QPointF(-20, -30), QPointF(40, 50));
    ASSERT_TRUE(host::setAutoscaleExtent(panel, ids::Graph, "view", &span));
    const Ranges withView = shown();
    ASSERT_NE(withView, ovalsAlone);
    ASSERT_GT(oval(2, 2, 3, 3), 0);
    EXPECT_EQ(shown(), withView);
    const std::string path = tempDir() + "/ovals.bmp";
    ASSERT_EQ(SaveCtrlDisplayToFile(panel, ids::Graph, 0, 200, 300, path.c_str()), 0);
    EXPECT_EQ(shown(), withView);
    ASSERT_GT(oval(2, 2, 3, 3), 0);
    EXPECT_EQ(shown(), withView);
    EXPECT_EQ(shown(), autoscaled());
    ASSERT_TRUE(host::setAutoscaleExtent(panel, ids::Graph, "view", nullptr));
    ASSERT_GT(oval(2, 2, 3, 3), 0);
    EXPECT_EQ(shown(), ovalsAlone);
}

// Deleting the oval that held a side narrows the range; ovals added after it keep their own handles,
// in order, and the range of a full autoscale.
TEST_F(OvalAutoscale, DeletingTheWidestOvalNarrowsTheRangeAndLaterOvalsKeepIt) {
    const int a = oval(0, 0, 10, 10, 0x0000C0);
    const int wide = oval(5, 5, 100, 12, 0x00C000);
    const Ranges withWide = shown();
    ASSERT_GT(a, 0);
    ASSERT_GT(wide, a);
    ASSERT_EQ(DeleteGraphPlot(panel, ids::Graph, wide, 1), 0);
    const Ranges narrowed = shown();
    EXPECT_LT(narrowed.xhi, withWide.xhi);
    EXPECT_EQ(narrowed, autoscaled());
    std::vector<int> handles;
    for (int i = 0; i < 1000; ++i) {
        const int h = oval(1 + i % 8, 1, 2 + i % 8, 2, i % 2 ? 0xC000C0 : 0x00C0C0);
        ASSERT_GT(h, handles.empty() ? a : handles.back());
        handles.push_back(h);
    }
    EXPECT_EQ(shown(), narrowed);
    EXPECT_EQ(DeleteGraphPlot(panel, ids::Graph, wide, 1), RT_ERR_BAD_HANDLE);
    ASSERT_EQ(DeleteGraphPlot(panel, ids::Graph, handles[500], 1), 0);
    const std::vector<seam::OvalInfo> ovals = seam::ovals(panel, ids::Graph);
    ASSERT_EQ(ovals.size(), 1000u);
    EXPECT_EQ(ovals[0].color, 0x0000C0);
    for (std::size_t k = 1; k < ovals.size(); ++k) {
        const std::size_t i = k - 1 < 500 ? k - 1 : k; // the 501st was deleted
        EXPECT_EQ(ovals[k].color, i % 2 ? 0xC000C0 : 0x00C0C0) << k;
        EXPECT_EQ(ovals[k].rect, QRectF(QPointF(1 + static_cast<double>(i % 8), 1),
                                        QPointF(2 + static_cast<double>(i % 8), 2)))
            << k;
    }
    EXPECT_EQ(shown(), narrowed);
}

} // namespace
