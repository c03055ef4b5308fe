// SPDX-License-Identifier: GPL-3.0-or-later
// The graph control: plot handles, deletion, ovals, axis scaling and its read-back, text groups.
#include "common.h"

#include <QApplication>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace {

// Plots on the test panel's graph through the public calls and checks the effect from three sides:
// return codes and read-backs, the counts and details the seam exposes, and the QCustomPlot
// objects underneath. A test typically sets the scaling, plots, and reads the range back at once,
// without running the event loop; redrawing waits for that loop. Successful plot calls return a
// positive handle shared in numbering by point plots and ovals, and DeleteGraphPlot takes such a
// handle or -1 for everything. The scaling tests also fix which ranges are kept, adjusted or
// refused.
class Graph : public PanelTest {
  protected:
    QCustomPlot* plot() const { return seam::graph_plot(panel, ids::Graph); }
    // Reads an axis range and, if mode is given, its scaling mode; callers that need just the ends
    // leave it null.
    void range(int axis, double& min, double& max, int* mode = nullptr) const {
        ASSERT_EQ(GetAxisScalingMode(panel, ids::Graph, axis, mode, &min, &max), 0);
    }
};

TEST_F(Graph, HandlesStartAgainAfterDeletingAllAndNeverOverflow) {
    const double xy[] = {1, 2};
    // Moves the counter next to its end, since reaching it by plotting would take two billion
    // calls.
    seam::setNextPlotHandle(panel, ids::Graph, std::numeric_limits<int>::max() - 1);
    const int last = PlotOval(panel, ids::Graph, 0, 0, 1, 1, VAL_RED, VAL_TRANSPARENT);
    // INT_MAX - 1 is the last handle given out; the next request is already refused.
    EXPECT_EQ(last, std::numeric_limits<int>::max() - 1);
    // No positive handle is left: refuse instead of wrapping to a negative or repeated one.
    EXPECT_LT(PlotOval(panel, ids::Graph, 0, 0, 1, 1, VAL_RED, VAL_TRANSPARENT), 0);
    EXPECT_LT(PlotXY(panel, ids::Graph, xy, xy, 2, VAL_DOUBLE, VAL_DOUBLE, VAL_SCATTER, VAL_EMPTY_SQUARE,
                     VAL_SOLID, 1, VAL_RED),
              0);
    // The refused calls must leave nothing behind: the first oval is there, and no graph.
    EXPECT_EQ(seam::ovalCount(panel, ids::Graph), 1);
    EXPECT_EQ(seam::graphCount(panel, ids::Graph), 0);
    // Deleting everything frees the old handles, so numbering can start again without a clash.
    ASSERT_EQ(DeleteGraphPlot(panel, ids::Graph, -1, 1), 0);
    const int fresh = PlotOval(panel, ids::Graph, 0, 0, 1, 1, VAL_RED, VAL_TRANSPARENT);
    EXPECT_GT(fresh, 0);
    // A small number shows that the counter restarted and did not carry on near its end.
    EXPECT_LT(fresh, 1000);
    EXPECT_NE(PlotOval(panel, ids::Graph, 0, 0, 1, 1, VAL_RED, VAL_TRANSPARENT), fresh);
}

TEST_F(Graph, PlotsGetDistinctPositiveHandlesAndDeleteOneOrAll) {
    // One array of each type, passed below in both orders: the x and y types are given separately,
    // and a mix-up would misread the memory.
    const int xi[] = {1, 2, 3};
    const double yd[] = {0.5, -0.5, 0.25};
    std::set<int> handles;
    const int a = PlotXY(panel, ids::Graph, xi, yd, 3, VAL_INTEGER, VAL_DOUBLE, VAL_SCATTER, VAL_EMPTY_SQUARE,
                         VAL_SOLID, 1, VAL_RED);
    const int b = PlotXY(panel, ids::Graph, yd, xi, 3, VAL_DOUBLE, VAL_INTEGER, VAL_SCATTER, VAL_EMPTY_SQUARE,
                         VAL_SOLID, 1, 0x00FF00);
    const int o1 = PlotOval(panel, ids::Graph, 0, 0, 1, 1, VAL_RED, VAL_TRANSPARENT);
    const int o2 = PlotOval(panel, ids::Graph, 3, 2, 1, -1, 0x0000FF, VAL_TRANSPARENT);
    const int o3 = PlotOval(panel, ids::Graph, 5, 5, 6, 6, 0x00FF00, 0x00FF00);
    for (int h : {a, b, o1, o2, o3}) {
        EXPECT_GT(h, 0);
        handles.insert(h);
    }
    // The set drops duplicates, so five entries prove that graphs and ovals never share a handle.
    EXPECT_EQ(handles.size(), 5u);
    EXPECT_EQ(seam::graphCount(panel, ids::Graph), 2);
    ASSERT_EQ(seam::ovalCount(panel, ids::Graph), 3);

    const QCPGraph* g = plot()->graph(0);
    // VAL_SCATTER draws markers alone, with no line joining the points.
    EXPECT_EQ(g->lineStyle(), QCPGraph::lsNone);
    EXPECT_EQ(g->scatterStyle().shape(), QCPScatterStyle::ssSquare);
    EXPECT_EQ(g->pen().color(), QColor(255, 0, 0));
    ASSERT_EQ(g->data()->size(), 3);
    // The integer 1 has been converted to a double key.
    EXPECT_EQ(g->data()->at(0)->key, 1.0);
    EXPECT_EQ(g->data()->at(0)->value, 0.5);

    const std::vector<seam::OvalInfo> ovals = seam::ovals(panel, ids::Graph);
    EXPECT_EQ(ovals[1].rect, QRectF(QPointF(1, -1), QPointF(3, 2))); // corners given in any order
    EXPECT_EQ(ovals[1].color, 0x0000FF);
    EXPECT_EQ(ovals[1].fill, VAL_TRANSPARENT);

    // Deleting a graph must not disturb the ovals, nor the other way round.
    EXPECT_EQ(DeleteGraphPlot(panel, ids::Graph, a, 1), 0);
    EXPECT_EQ(seam::graphCount(panel, ids::Graph), 1);
    EXPECT_EQ(DeleteGraphPlot(panel, ids::Graph, o2, 1), 0);
    EXPECT_EQ(seam::ovalCount(panel, ids::Graph), 2);
    // With the second oval gone, the third moves up to index 1, so its green is found there.
    EXPECT_EQ(seam::ovals(panel, ids::Graph)[1].color, 0x00FF00);
    // A deleted handle stays invalid and is reported, not quietly accepted.
    EXPECT_EQ(DeleteGraphPlot(panel, ids::Graph, a, 1), RT_ERR_BAD_HANDLE);
    EXPECT_EQ(DeleteGraphPlot(panel, ids::Graph, -1, 1), 0);
    EXPECT_EQ(seam::graphCount(panel, ids::Graph), 0);
    EXPECT_EQ(seam::ovalCount(panel, ids::Graph), 0);
    // Deleting with -1 invalidated this handle too, though it was never deleted by itself.
    EXPECT_EQ(DeleteGraphPlot(panel, ids::Graph, o1, 1), RT_ERR_BAD_HANDLE);
}

TEST_F(Graph, BadPlotArgumentsAreRefused) {
    const double y[] = {1};
    // A type code of 2 is refused; the calls that follow try a null array, a control that is not a
    // graph, and a corner that is not a number.
    EXPECT_EQ(PlotXY(panel, ids::Graph, y, y, 1, 2, VAL_DOUBLE, VAL_SCATTER, 0, 0, 1, 0), RT_ERR_BAD_VALUE);
    EXPECT_EQ(PlotXY(panel, ids::Graph, nullptr, y, 1, VAL_DOUBLE, VAL_DOUBLE, VAL_SCATTER, 0, 0, 1, 0),
              RT_ERR_BAD_VALUE);
    EXPECT_EQ(PlotXY(panel, ids::Iteration, y, y, 1, VAL_DOUBLE, VAL_DOUBLE, VAL_SCATTER, 0, 0, 1, 0),
              RT_ERR_WRONG_TYPE);
    EXPECT_EQ(PlotOval(panel, ids::Graph, 0, 0, std::nan(""), 1, 0, VAL_TRANSPARENT), RT_ERR_BAD_VALUE);
    // Refused calls add nothing, not even an empty graph.
    EXPECT_EQ(seam::graphCount(panel, ids::Graph), 0);
    EXPECT_EQ(seam::ovalCount(panel, ids::Graph), 0);
}

TEST_F(Graph, AutoscaleReadBackCoversDataWithMargin) {
    ASSERT_EQ(SetAxisScalingMode(panel, ids::Graph, VAL_XAXIS, VAL_AUTOSCALE, 0, 0), 0);
    ASSERT_EQ(SetAxisScalingMode(panel, ids::Graph, VAL_LEFT_YAXIS, VAL_AUTOSCALE, 0, 0), 0);
    // The x values are unsorted with extremes 100 and 300, so taking the first and last point as
    // the range would fail.
    const double x[] = {100, 300, 200};
    const double y[] = {-2, 6, 1};
    ASSERT_GT(PlotXY(panel, ids::Graph, x, y, 3, VAL_DOUBLE, VAL_DOUBLE, VAL_SCATTER, 0, 0, 1, 0), 0);
    double lo = 0, hi = 0;
    int mode = -1;
    range(VAL_XAXIS, lo, hi, &mode); // read at once: no event loop in between
    EXPECT_EQ(mode, VAL_AUTOSCALE);
    EXPECT_LT(lo, 100);
    EXPECT_GT(hi, 300);
    // The data span 200, so the margin may be at most 20 on each side: the lower end must lie from
    // 80 up to, but not including, 100.
    EXPECT_GE(lo, 100 - 0.1 * 200); // a small margin, not a wide one
    EXPECT_LE(hi, 300 + 0.1 * 200);
    range(VAL_LEFT_YAXIS, lo, hi);
    EXPECT_LT(lo, -2);
    EXPECT_GT(hi, 6);

    // Ovals count for autoscale too.
    ASSERT_GT(PlotOval(panel, ids::Graph, 350, 7, 400, 9, 0, VAL_TRANSPARENT), 0);
    range(VAL_XAXIS, lo, hi);
    EXPECT_GT(hi, 400);
    range(VAL_LEFT_YAXIS, lo, hi);
    EXPECT_GT(hi, 9);

    // A single point still gets a range around it.
    ASSERT_EQ(DeleteGraphPlot(panel, ids::Graph, -1, 1), 0);
    // One point has no extent, and a range computed from the data alone would have zero width.
    const int px[] = {5};
    ASSERT_GT(PlotXY(panel, ids::Graph, px, px, 1, VAL_INTEGER, VAL_INTEGER, VAL_SCATTER, 0, 0, 1, 0), 0);
    range(VAL_XAXIS, lo, hi);
    EXPECT_LT(lo, 5);
    EXPECT_GT(hi, 5);

    // Without plots the range stays what it was and is not empty.
    ASSERT_EQ(DeleteGraphPlot(panel, ids::Graph, -1, 1), 0);
    // Compared with the range of the single point, which is still in lo and hi.
    double lo2 = 0, hi2 = 0;
    range(VAL_XAXIS, lo2, hi2);
    EXPECT_EQ(lo2, lo);
    EXPECT_EQ(hi2, hi);
}

TEST_F(Graph, ManualRangesAreSound) {
    // Given ends and expected ends: swapped ends are put in order, so 10, 0 reads back as 0, 10,
    // and the empty range 0, 0 becomes -1, 1. Ordinary ranges come back exactly, without a margin.
    const struct {
        double min, max, lo, hi;
    } cases[] = {{0, 10, 0, 10}, {10, 0, 0, 10}, {-3.5, 1e6, -3.5, 1e6}, {0, 0, -1, 1}};
    for (int axis : {VAL_XAXIS, VAL_LEFT_YAXIS})
        for (const auto& c : cases) {
            ASSERT_EQ(SetAxisScalingMode(panel, ids::Graph, axis, VAL_MANUAL, c.min, c.max), 0);
            double lo = 0, hi = 0;
            int mode = -1;
            range(axis, lo, hi, &mode);
            EXPECT_EQ(mode, VAL_MANUAL);
            EXPECT_EQ(lo, c.lo) << c.min << ".." << c.max;
            EXPECT_EQ(hi, c.hi) << c.min << ".." << c.max;
        }
    // Equal ends widen around the value.
    ASSERT_EQ(SetAxisScalingMode(panel, ids::Graph, VAL_XAXIS, VAL_MANUAL, 50, 50), 0);
    double lo = 0, hi = 0;
    range(VAL_XAXIS, lo, hi);
    EXPECT_LT(lo, 50);
    EXPECT_GT(hi, 50);
    // A manual range holds whatever is plotted.
    const double x[] = {1000};
    // The point at 1000 lies far outside the range around 50, yet must not stretch it.
    ASSERT_GT(PlotXY(panel, ids::Graph, x, x, 1, VAL_DOUBLE, VAL_DOUBLE, VAL_SCATTER, 0, 0, 1, 0), 0);
    double lo2 = 0, hi2 = 0;
    range(VAL_XAXIS, lo2, hi2);
    EXPECT_EQ(lo2, lo);
    EXPECT_EQ(hi2, hi);
    // The value 2 names neither axis.
    EXPECT_EQ(SetAxisScalingMode(panel, ids::Graph, 2, VAL_MANUAL, 0, 1), RT_ERR_BAD_VALUE);
}

TEST_F(Graph, ManualRangesBeyondWhatTheGraphShowsBecomeTheNearestItCan) {
    const double L = RT_GRAPH_LIMIT;
    // RT_RANGE_ADJUSTED reports a range that was applied after being changed, while 0 means it was
    // taken as given. In the fourth case 1e10 / 1e-300 exceeds the largest double, a ratio
    // QCustomPlot rejects, so the lower end becomes 0.
    const struct {
        double min, max;
        int result;
        double lo, hi;
    } cases[] = {
        {-1e300, 1e300, RT_RANGE_ADJUSTED, -L, L},
        {0, 1e300, RT_RANGE_ADJUSTED, 0, L},
        {-1e300, -2e299, RT_RANGE_ADJUSTED, -L, -L * 0.9}, // both ends beyond: just inside the limit
        {1e-300, 1e10, RT_RANGE_ADJUSTED, 0, 1e10},        // ends too far apart for the axis
        {-L, L, 0, -L, L},
        {2, 3, 0, 2, 3},
    };
    for (int axis : {VAL_XAXIS, VAL_LEFT_YAXIS})
        for (const auto& c : cases) {
            // Puts a known range of 7 to 8 in force first. It matches none of the expected
            // results, so a call that changed nothing would be noticed.
            ASSERT_EQ(SetAxisScalingMode(panel, ids::Graph, axis, VAL_MANUAL, 7, 8), 0);
            EXPECT_EQ(SetAxisScalingMode(panel, ids::Graph, axis, VAL_MANUAL, c.min, c.max), c.result)
                << c.min << ".." << c.max;
            double lo = 0, hi = 0;
            int mode = -1;
            range(axis, lo, hi, &mode);
            EXPECT_EQ(mode, VAL_MANUAL);
            // Allows for the last bits of rounding in products such as -L * 0.9.
            EXPECT_DOUBLE_EQ(std::min(lo, hi), std::min(c.lo, c.hi)) << c.min << ".." << c.max;
            EXPECT_DOUBLE_EQ(std::max(lo, hi), std::max(c.lo, c.hi)) << c.min << ".." << c.max;
            // QCustomPlot's own test, which an axis applies before it accepts a range.
            EXPECT_TRUE(QCPRange::validRange(lo, hi));
        }
    // Too narrow to divide: widened around it, and still holding it.
    ASSERT_EQ(SetAxisScalingMode(panel, ids::Graph, VAL_XAXIS, VAL_MANUAL, 1e-300, 2e-300),
              RT_RANGE_ADJUSTED);
    double lo = 0, hi = 0;
    range(VAL_XAXIS, lo, hi);
    EXPECT_TRUE(QCPRange::validRange(lo, hi));
    // The widened range must contain both requested ends strictly, so that neither sits on its
    // edge.
    EXPECT_LT(lo, 1e-300);
    EXPECT_GT(hi, 2e-300);
    // Not finite: refused, and the range in force stays.
    ASSERT_EQ(SetAxisScalingMode(panel, ids::Graph, VAL_XAXIS, VAL_MANUAL, 7, 8), 0);
    const double inf = std::numeric_limits<double>::infinity();
    // Infinity is an error, unlike the finite 1e300 above, which is pulled back to the limit.
    EXPECT_EQ(SetAxisScalingMode(panel, ids::Graph, VAL_XAXIS, VAL_MANUAL, -inf, 8), RT_ERR_BAD_VALUE);
    range(VAL_XAXIS, lo, hi);
    EXPECT_EQ(lo, 7);
    EXPECT_EQ(hi, 8);
}

TEST_F(Graph, AutoscaleLeavesOutWhatTheAxesCannotShow) {
    ASSERT_EQ(SetAxisScalingMode(panel, ids::Graph, VAL_XAXIS, VAL_AUTOSCALE, 0, 0), 0);
    ASSERT_EQ(SetAxisScalingMode(panel, ids::Graph, VAL_LEFT_YAXIS, VAL_AUTOSCALE, 0, 0), 0);
    const double inf = std::numeric_limits<double>::infinity();
    // Three values that are not finite and two finite ones too large for the graph; the same
    // result is required for each.
    const double unshowable[] = {inf, -inf, std::nan(""), 1e300, -2e249};
    for (double bad : unshowable) {
        // Removes the plots of the previous pass, which would otherwise count in this one.
        ASSERT_EQ(DeleteGraphPlot(panel, ids::Graph, -1, 1), 0);
        const double x[] = {10, 20, 30, 40};
        // The bad value replaces the third y, so the good ones run from -1 to 2.
        const double y[] = {-1, 2, bad, 1};
        // Here the second x is bad; the good ones run from 10 to 40.
        const double xs[] = {10, bad, 30, 40};
        // The plot call itself succeeds: an unshowable point does not cause the whole plot to be
        // refused.
        ASSERT_GT(PlotXY(panel, ids::Graph, x, y, 4, VAL_DOUBLE, VAL_DOUBLE, VAL_SCATTER, 0, 0, 1, 0), 0);
        double lo = 0, hi = 0;
        range(VAL_LEFT_YAXIS, lo, hi);
        EXPECT_LT(lo, -1) << bad;
        EXPECT_GT(hi, 2) << bad;
        // The good values span 3, which leaves less than 1 for both margins together.
        EXPECT_LT(hi - lo, 4) << bad;
        ASSERT_GT(PlotXY(panel, ids::Graph, xs, y, 4, VAL_DOUBLE, VAL_DOUBLE, VAL_SCATTER, 0, 0, 1, 0), 0);
        range(VAL_XAXIS, lo, hi);
        EXPECT_LT(lo, 10) << bad;
        EXPECT_GT(hi, 40) << bad;
        // Likewise a span of 30 with less than 10 for the margins.
        EXPECT_LT(hi - lo, 40) << bad;
    }
    // Points at the limit itself still fit, margin included.
    ASSERT_EQ(DeleteGraphPlot(panel, ids::Graph, -1, 1), 0);
    const double edge[] = {-RT_GRAPH_LIMIT, RT_GRAPH_LIMIT};
    ASSERT_GT(PlotXY(panel, ids::Graph, edge, edge, 2, VAL_DOUBLE, VAL_DOUBLE, VAL_SCATTER, 0, 0, 1, 0), 0);
    double lo = 0, hi = 0;
    range(VAL_LEFT_YAXIS, lo, hi);
    // The margin carries the axis beyond the limit for data, so the axis must accept a little more
    // than RT_GRAPH_LIMIT.
    EXPECT_LT(lo, -RT_GRAPH_LIMIT);
    EXPECT_GT(hi, RT_GRAPH_LIMIT);
    // As do values too close together for the axis to divide.
    ASSERT_EQ(DeleteGraphPlot(panel, ids::Graph, -1, 1), 0);
    const double tiny[] = {1e-300, 2e-300};
    ASSERT_GT(PlotXY(panel, ids::Graph, tiny, tiny, 2, VAL_DOUBLE, VAL_DOUBLE, VAL_SCATTER, 0, 0, 1, 0), 0);
    range(VAL_LEFT_YAXIS, lo, hi);
    // The two values differ by just 1e-300, so the range has to be widened around them.
    EXPECT_LT(lo, 1e-300);
    EXPECT_GT(hi, 2e-300);
}

TEST_F(Graph, OvalsBeyondWhatTheGraphShowsAreRefused) {
    const double L = RT_GRAPH_LIMIT;
    const double inf = std::numeric_limits<double>::infinity();
    // Unlike a bad point in a plot, a bad corner refuses the whole oval, even where it is finite,
    // as 2 * L is.
    for (const double corner : {inf, -inf, 2 * L, -1e300})
        EXPECT_EQ(PlotOval(panel, ids::Graph, 0, 0, corner, 1, 0, VAL_TRANSPARENT), RT_ERR_BAD_VALUE)
            << corner;
    EXPECT_EQ(seam::ovalCount(panel, ids::Graph), 0);
    // The limit itself is still allowed, in both directions.
    EXPECT_GT(PlotOval(panel, ids::Graph, -L, -L, L, L, 0, VAL_TRANSPARENT), 0);
}

TEST_F(Graph, ManyOvalsCostOneReplot) {
    // Lets redraws left over from showing the panel finish, so that the count taken next stands
    // still. The second round catches events posted by the first.
    QApplication::processEvents();
    QApplication::processEvents();
    const int before = seam::replotCount(panel, ids::Graph);
    ASSERT_EQ(DeleteGraphPlot(panel, ids::Graph, -1, 1), 0);
    std::vector<double> x(1000), y(1000);
    // The x values fall from 999 to 0, so the data arrive in reverse order.
    for (int i = 0; i < 1000; ++i) x[i] = 999 - i, y[i] = i % 7;
    ASSERT_GT(
        PlotXY(panel, ids::Graph, x.data(), y.data(), 1000, VAL_DOUBLE, VAL_DOUBLE, VAL_SCATTER, 0, 0, 1, 0),
        0);
    for (int i = 0; i < 100000; ++i)
        ASSERT_GT(PlotOval(panel, ids::Graph, i, 0, i + 2, 2, MakeColor(i % 256, 0, 0), VAL_TRANSPARENT), 0);
    EXPECT_EQ(seam::replotCount(panel, ids::Graph), before); // nothing drawn synchronously
    QApplication::processEvents();
    QApplication::processEvents();
    // The deletion, the plot and 100,000 ovals together cost a single redraw. One redraw per call
    // would make large plots unusably slow.
    EXPECT_EQ(seam::replotCount(panel, ids::Graph), before + 1);
    EXPECT_EQ(seam::ovalCount(panel, ids::Graph), 100000);
    // The points were sorted once by x.
    const QCPGraph* g = plot()->graph(0);
    // Keys now rise from 0 to 999, although they were passed falling.
    EXPECT_EQ(g->data()->at(0)->key, 0.0);
    EXPECT_EQ(g->data()->at(999)->key, 999.0);
    ASSERT_EQ(DeleteGraphPlot(panel, ids::Graph, -1, 1), 0);
    QApplication::processEvents();
    EXPECT_EQ(seam::replotCount(panel, ids::Graph), before + 2);
}

// The four attributes of one kind of text: typeface, point size, bold and colour.
struct TextGroup {
    const char* name;
    int font, size, bold, color;
};

class TextGroups : public Graph, public ::testing::WithParamInterface<TextGroup> {
  protected:
    // The fonts of the group as the plot holds them (both axes for the axis groups).
    std::vector<QFont> fonts() const {
        // The label is the element in row 0, column 0 of the plot's layout; the cast relies on it
        // staying there. The axis groups give two fonts, because one attribute must reach both the
        // x and the y axis.
        const TextGroup& t = GetParam();
        QCustomPlot* p = plot();
        if (t.font == ATTR_LABEL_FONT)
            return {static_cast<QCPTextElement*>(p->plotLayout()->element(0, 0))->font()};
        if (t.font == ATTR_XYNAME_FONT) return {p->xAxis->labelFont(), p->yAxis->labelFont()};
        // What remains is ATTR_XYLABEL_FONT, the numbers along the axes.
        return {p->xAxis->tickLabelFont(), p->yAxis->tickLabelFont()};
    }
};

TEST_P(TextGroups, PropertiesAreSetReadAndLeaveStylesAlone) {
    const TextGroup& t = GetParam();
    QCustomPlot* p = plot();
    // Give every group italic and underline so a change of them would show.
    auto* title = static_cast<QCPTextElement*>(p->plotLayout()->element(0, 0));
    QFont styled = title->font();
    styled.setItalic(true);
    styled.setUnderline(true);
    title->setFont(styled);
    // Both fonts of both axes are styled, so the check works whichever group the parameter
    // selects.
    for (QCPAxis* a : {p->xAxis, p->yAxis}) a->setLabelFont(styled), a->setTickLabelFont(styled);

    // The properties are set one after the other and read afterwards, so a write that rebuilt the
    // font and lost an earlier property would be caught.
    ASSERT_EQ(SetCtrlAttribute(panel, ids::Graph, t.font, "DejaVu Serif"), 0);
    ASSERT_EQ(SetCtrlAttribute(panel, ids::Graph, t.size, 17), 0);
    ASSERT_EQ(SetCtrlAttribute(panel, ids::Graph, t.bold, 1), 0);
    ASSERT_EQ(SetCtrlAttribute(panel, ids::Graph, t.color, 0x123456), 0);
    char face[RT_TYPEFACE_MAX] = "";
    int size = 0, bold = 0, color = 0;
    ASSERT_EQ(GetCtrlAttribute(panel, ids::Graph, t.font, face), 0);
    ASSERT_EQ(GetCtrlAttribute(panel, ids::Graph, t.size, &size), 0);
    ASSERT_EQ(GetCtrlAttribute(panel, ids::Graph, t.bold, &bold), 0);
    ASSERT_EQ(GetCtrlAttribute(panel, ids::Graph, t.color, &color), 0);
    EXPECT_STREQ(face, "DejaVu Serif");
    EXPECT_EQ(size, 17);
    EXPECT_EQ(bold, 1);
    EXPECT_EQ(color, 0x123456);
    // Reading attributes back could hide a mismatch, so the real fonts are examined as well.
    for (const QFont& f : fonts()) {
        EXPECT_EQ(f.family().toStdString(), "DejaVu Serif");
        EXPECT_EQ(f.pointSize(), 17);
        EXPECT_TRUE(f.bold());
        // Italic and underline have no attribute in the group and must survive the four writes.
        EXPECT_TRUE(f.italic());
        EXPECT_TRUE(f.underline());
    }
    // Bold must also switch off again, not just on.
    ASSERT_EQ(SetCtrlAttribute(panel, ids::Graph, t.bold, 0), 0);
    ASSERT_EQ(GetCtrlAttribute(panel, ids::Graph, t.bold, &bold), 0);
    EXPECT_EQ(bold, 0);
    // The size is an integer attribute, so a character buffer is the wrong kind of output and is
    // refused.
    EXPECT_EQ(GetCtrlAttribute(panel, ids::Graph, t.size, face), RT_ERR_WRONG_TYPE);
    // The value is larger than 0xFFFFFF and so does not fit three colour bytes.
    EXPECT_EQ(SetCtrlAttribute(panel, ids::Graph, t.color, 0x1000001), RT_ERR_BAD_VALUE);
}

INSTANTIATE_TEST_SUITE_P(Graph, TextGroups,
                         ::testing::Values(TextGroup{"label", ATTR_LABEL_FONT, ATTR_LABEL_POINT_SIZE,
                                                     ATTR_LABEL_BOLD, ATTR_LABEL_COLOR},
                                           TextGroup{"axis_names", ATTR_XYNAME_FONT, ATTR_XYNAME_POINT_SIZE,
                                                     ATTR_XYNAME_BOLD, ATTR_XYNAME_COLOR},
                                           TextGroup{"axis_numbers", ATTR_XYLABEL_FONT,
                                                     ATTR_XYLABEL_POINT_SIZE, ATTR_XYLABEL_BOLD,
                                                     ATTR_XYLABEL_COLOR}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Graph, LabelAndAxisNamesComeFromTheResource) {
    char text[RT_TYPEFACE_MAX] = "";
    ASSERT_EQ(GetCtrlAttribute(panel, ids::Graph, ATTR_LABEL_TEXT, text), 0);
    // Nothing has been set yet, so these texts come from the loaded panel file.
    EXPECT_STREQ(text, "Residuals");
    EXPECT_EQ(plot()->xAxis->label().toStdString(), "Frequency");
    EXPECT_EQ(plot()->yAxis->label().toStdString(), "Residual");
    ASSERT_EQ(SetCtrlAttribute(panel, ids::Graph, ATTR_LABEL_TEXT, "Map"), 0);
    ASSERT_EQ(GetCtrlAttribute(panel, ids::Graph, ATTR_LABEL_TEXT, text), 0);
    EXPECT_STREQ(text, "Map");

    // The axis names are text of their own, settable without touching their font.
    const QFont before = plot()->xAxis->labelFont();
    ASSERT_EQ(SetCtrlAttribute(panel, ids::Graph, ATTR_XNAME, "Upper N"), 0);
    ASSERT_EQ(SetCtrlAttribute(panel, ids::Graph, ATTR_YNAME, "Upper Ka"), 0);
    EXPECT_EQ(plot()->xAxis->label().toStdString(), "Upper N");
    EXPECT_EQ(plot()->yAxis->label().toStdString(), "Upper Ka");
    // The name must be readable through the attribute too, and not just visible in the plot.
    ASSERT_EQ(GetCtrlAttribute(panel, ids::Graph, ATTR_YNAME, text), 0);
    EXPECT_STREQ(text, "Upper Ka");
    EXPECT_EQ(plot()->xAxis->labelFont(), before);
}

} // namespace
