// SPDX-License-Identifier: GPL-3.0-or-later
// The map readable at once: Fit bubbles and its fit on opening a listing, the legend, the graph's title
// per plot mode, and the width rows of blends kept out of the frequency plot's range.
#include "inspect_env.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "corpus.h"
#include "image.h"
#include "map_fit.h"
#include "map_legend.h"

using namespace env;

namespace {

QPushButton* fit_button() {
    return top()->findChild<QPushButton*>("fitBubblesButton");
}
QCheckBox* legend_box() {
    return top()->findChild<QCheckBox*>("mapLegendCheck");
}
inspect::MapLegend* legend() {
    return plot()->findChild<inspect::MapLegend*>("mapLegend");
}

std::string title() {
    char text[RT_TYPEFACE_MAX] = "";
    GetCtrlAttribute(panelhandle, PANEL_GRAPH, ATTR_LABEL_TEXT, text);
    return text;
}

// The largest bubble drawn, and the smallest gap between the distinct centres on either axis.
struct MapSpan {
    double largest = 0, step = 0;
    int bubbles = 0;
};
MapSpan map_span() {
    MapSpan m;
    std::set<double> xs, ys;
    for (const DrawnItem& it : drawn.items) {
        m.largest = std::max(m.largest, it.d);
        xs.insert(it.x);
        ys.insert(it.y);
        ++m.bubbles;
    }
    for (const std::set<double>* s : {&xs, &ys}) {
        double last = NAN;
        for (double v : *s) {
            if (!std::isnan(last) && (m.step == 0 || v - last < m.step)) m.step = v - last;
            last = v;
        }
    }
    if (m.step == 0) m.step = 1;
    return m;
}

// The largest bubble spans one grid step, give or take what three significant figures of the scale lose.
bool spans_one_step() {
    if (drawn.mode != mode_map) return false;
    const MapSpan m = map_span();
    return m.bubbles > 0 && std::fabs(m.largest - m.step) <= 0.01 * m.step;
}

// The figures behind Fit bubbles and the legend, as a table of cases.
struct StepCase {
    const char* name;
    std::vector<std::pair<double, double>> centres;
    double step;
};

TEST(MapFigures, GridStepIsTheSmallestGapOnEitherAxis) {
    const StepCase cases[] = {
        {"whole numbers on both axes", {{3, 1}, {5, 1}, {4, 2}}, 1},
        {"odd values only on x, one row", {{1, 4}, {3, 4}, {7, 4}}, 2},
        {"one bubble", {{6, 6}}, 1},
        {"two on one place", {{2, 2}, {2, 2}}, 1},
        {"a coarse x and a fine y", {{0, 0}, {4, 1}, {8, 3}}, 1},
    };
    for (const StepCase& c : cases) {
        std::vector<DrawnItem> items;
        for (auto [x, y] : c.centres) items.push_back({0, x, y, 0.5, 0, 0.5});
        EXPECT_DOUBLE_EQ(inspect::map_fit::grid_step(items), c.step) << c.name;
    }
}

TEST(MapFigures, FittedScaleHasThreeFiguresAndNeverOvershoots) {
    using inspect::map_fit::fitted_scale;
    const struct {
        double step, largest, maximum, scale;
    } cases[] = {
        {1, 0.05, 1e12, 20},     // a quotient just below a whole number is not cut to 19.9
        {1, 0.0212, 1e12, 47.1}, // 47.169... down to three figures
        {2, 3, 1e12, 0.666},     // rounded down, so the bubble stays within the step
        {1, 1e-20, 1e12, 1e12},  // held to the control's range
        {1, 0, 1e12, 0},         // no size: nothing to fit
        {1, INFINITY, 1e12, 0},  // not a size
    };
    for (const auto& c : cases) {
        const double s = fitted_scale(c.step, c.largest, c.maximum);
        EXPECT_NEAR(s, c.scale, 1e-12 * c.scale) << c.step << " / " << c.largest;
        if (s > 0 && s < c.maximum) {
            EXPECT_LE(s * c.largest, c.step * (1 + 1e-12));
        }
    }
}

TEST(MapFigures, RoundSizeBelowIsOneTwoOrFiveTimesAPowerOfTen) {
    using inspect::map_fit::round_size_below;
    const double cases[][2] = {{0.0212, 0.02}, {102.19, 100}, {0.6, 0.5}, {1, 1},
                               {4.99, 2},      {0.3, 0.2},    {0, 0}};
    for (const auto& c : cases) EXPECT_NEAR(round_size_below(c[0]), c[1], 1e-12) << c[0];
}

class Map : public ::testing::Test {
  protected:
    void SetUp() override {
        start_views();
        if (!legend_box()->isChecked()) QTest::mouseClick(legend_box(), Qt::LeftButton);
        install(six_lines());
        choose_mode(0);
    }
    // A copy of lines.fit under a name no load has had yet: a newly opened listing.
    std::string fresh_listing(const char* name) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        EXPECT_TRUE(QFile::copy(FIXTURE_DIR "/lines.fit", path));
        return path.toStdString();
    }
    QTemporaryDir dir;
};

// On every shared listing, Fit bubbles makes the largest bubble the map draws one step of its grid wide,
// from a scale far too small and from one far too large.
class FitBubbles : public Map, public ::testing::WithParamInterface<corpus::Listing> {};

TEST_P(FitBubbles, TheLargestBubbleSpansOneGridStep) {
    const std::filesystem::path path = corpus::corpus_dir() / GetParam().file;
    if (!std::filesystem::is_regular_file(path)) GTEST_SKIP() << path << " is absent";
    SetCtrlVal(panelhandle, PANEL_NQN, GetParam().dqn);
    ASSERT_TRUE(load(path.string()));
    choose_mode(5);
    for (const char* typed : {"0.000001", "100000"}) {
        SCOPED_TRACE(typed);
        type_into(PANEL_SCALE, typed);
        ASSERT_TRUE(fit_button()->isEnabled());
        QTest::mouseClick(fit_button(), Qt::LeftButton);
        ASSERT_TRUE(wait_until(spans_one_step))
            << "largest " << map_span().largest << ", step " << map_span().step;
    }
    const MapSpan m = map_span();
    std::printf("%s: bubble scale %g, largest bubble %g, grid step %g, %d bubbles\n", GetParam().file,
                getd(PANEL_SCALE), m.largest, m.step, m.bubbles);
}

INSTANTIATE_TEST_SUITE_P(Shared, FitBubbles, ::testing::ValuesIn(corpus::listings),
                         [](const ::testing::TestParamInfo<corpus::Listing>& info) {
                             std::string name = std::filesystem::path(info.param.file).stem().string();
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// A newly opened listing is fitted when first drawn as a map; a reload keeps the scale the user typed,
// and so does entering the map after typing one; only another listing is fitted again.
TEST_F(Map, ANewListingIsFittedOnceAndTheUsersScaleOutlivesAReload) {
    ASSERT_TRUE(dir.isValid());
    choose_mode(5);
    const std::string first = fresh_listing("first.fit");
    ASSERT_TRUE(load(first));
    ASSERT_TRUE(wait_until(spans_one_step)) << "largest " << map_span().largest;

    type_into(PANEL_SCALE, "0.25");
    ASSERT_TRUE(load(first));
    QTest::qWait(0);
    EXPECT_DOUBLE_EQ(getd(PANEL_SCALE), 0.25);
    EXPECT_FALSE(spans_one_step());

    ASSERT_TRUE(load(fresh_listing("second.fit")));
    EXPECT_TRUE(wait_until(spans_one_step)) << "another listing was not fitted";

    // Opened in another plot mode: fitted on entering the map, unless the user typed a scale first.
    choose_mode(0);
    ASSERT_TRUE(load(fresh_listing("third.fit")));
    type_into(PANEL_SCALE, "3");
    choose_mode(5);
    QTest::qWait(0);
    EXPECT_DOUBLE_EQ(getd(PANEL_SCALE), 3.0);
    choose_mode(0);
    ASSERT_TRUE(load(fresh_listing("fourth.fit")));
    EXPECT_DOUBLE_EQ(getd(PANEL_SCALE), 3.0);
    choose_mode(5);
    EXPECT_TRUE(wait_until(spans_one_step)) << "entering the map did not fit a new listing";
}

// The legend names the colours as the map draws them and gives a round reference size with its unit,
// or in residual ÷ uncertainty when normalised; it is there in the map alone, while its box is checked.
TEST_F(Map, TheLegendSaysWhatColoursAndSizesMean) {
    ASSERT_NE(legend(), nullptr);
    EXPECT_FALSE(legend()->shown());
    choose_mode(5);
    ASSERT_TRUE(legend()->shown());

    QStringList t = legend()->texts();
    ASSERT_GE(t.size(), 6) << t.join(" | ").toStdString();
    EXPECT_TRUE(t[0].contains(QStringLiteral("A\u2032 \u2212 A\u2033"))) << t[0].toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("A falls (\u0394A < 0)")));
    EXPECT_TRUE(t.contains(QStringLiteral("A stays (\u0394A = 0)")));
    EXPECT_TRUE(t.contains(QStringLiteral("A rises (\u0394A > 0)")));
    // six_lines has microwave lines and one infrared line, and no change of A by two.
    EXPECT_FALSE(t.contains(QStringLiteral("|\u0394A| \u2265 2")));
    const double largest = map_span().largest / getd(PANEL_SCALE);
    const double r = legend()->reference();
    EXPECT_GT(r, largest / 10);
    EXPECT_LE(r, largest);
    const QString size = QStringLiteral("|obs \u2212 calc| = %1 MHz").arg(QString::number(r, 'g', 3));
    EXPECT_TRUE(t.contains(size)) << t.join(" | ").toStdString();
    EXPECT_TRUE(t.last().startsWith("infrared: ") && t.last().endsWith(QStringLiteral("cm\u207B\u00B9")))
        << t.last().toStdString();

    // Every bubble whose changes have a swatch has its swatch's colour.
    const FitTable* tab = hub().table();
    ASSERT_NE(tab, nullptr);
    int matched = 0;
    for (const DrawnItem& it : drawn.items) {
        const int da = tab->qn_run(0)[it.row] - tab->qn_run(3)[it.row];
        const int db = tab->qn_run(1)[it.row] - tab->qn_run(4)[it.row];
        if (std::abs(da) > 1 || std::abs(db) > 1) continue;
        EXPECT_EQ(inspect::MapLegend::colour_of(da, db).rgb() & 0xFFFFFF, static_cast<unsigned>(it.colour))
            << "row " << it.row;
        ++matched;
    }
    EXPECT_GT(matched, 0);

    QTest::mouseClick(control<QCheckBox>(PANEL_NORMALIZE), Qt::LeftButton);
    ASSERT_EQ(geti(PANEL_NORMALIZE), 1);
    t = legend()->texts();
    EXPECT_TRUE(t.last().startsWith(QStringLiteral("|obs \u2212 calc| \u00F7 uncertainty = ")))
        << t.last().toStdString();
    EXPECT_FALSE(t.join(' ').contains("MHz"));
    QTest::mouseClick(control<QCheckBox>(PANEL_NORMALIZE), Qt::LeftButton);

    QTest::mouseClick(legend_box(), Qt::LeftButton);
    EXPECT_FALSE(legend()->shown());
    QTest::mouseClick(legend_box(), Qt::LeftButton);
    EXPECT_TRUE(legend()->shown());
    choose_mode(0);
    EXPECT_FALSE(legend()->shown());
}

// The legend is an overlay of the views: the graph's BMP export, which shows what the redraw drew, is the
// same with it and without it; the PNG of Save image as, which shows the views' layers, has it.
TEST_F(Map, TheLegendLeavesTheBmpExportAsTheRedrawDrewIt) {
    ASSERT_TRUE(dir.isValid());
    choose_mode(5);
    ASSERT_TRUE(legend()->shown());
    const auto save = [&](const char* name) {
        const QString bmp = dir.filePath(QString::fromUtf8(name) + ".bmp");
        const QString png = dir.filePath(QString::fromUtf8(name) + ".png");
        EXPECT_GE(SaveCtrlDisplayToFile(panelhandle, PANEL_GRAPH, 0, 300, 400, bmp.toUtf8().constData()), 0);
        EXPECT_EQ(inspect::write_graph_image(panelhandle, PANEL_GRAPH, png, QSize(400, 300)), QString());
        QFile b(bmp), p(png);
        EXPECT_TRUE(b.open(QIODevice::ReadOnly) && p.open(QIODevice::ReadOnly));
        return std::pair(b.readAll(), QImage::fromData(p.readAll()));
    };
    const auto with = save("with");
    QTest::mouseClick(legend_box(), Qt::LeftButton);
    ASSERT_FALSE(legend()->shown());
    const auto without = save("without");
    QTest::mouseClick(legend_box(), Qt::LeftButton);
    ASSERT_FALSE(with.first.isEmpty());
    EXPECT_EQ(with.first, without.first);
    ASSERT_FALSE(with.second.isNull());
    EXPECT_NE(with.second, without.second);
}

// A change of A by two or more has a row of its own: the colour rule makes it red and blue at once.
TEST_F(Map, TheLegendNamesChangesOfAByTwo) {
    install(one_iteration({{{10, 4, 6}, {10, 2, 8}, 60000.0, 60000.1, -0.1, 0.05},
                           {{9, 1, 8}, {8, 1, 7}, 50000.0, 50000.2, 0.2, 0.05}}));
    SetCtrlVal(panelhandle, PANEL_QN_A, 1);
    SetCtrlVal(panelhandle, PANEL_QN_B, 0);
    choose_mode(5);
    ASSERT_TRUE(legend()->shown());
    EXPECT_TRUE(legend()->texts().contains(QStringLiteral("|\u0394A| \u2265 2")));
    const QColor wide = inspect::MapLegend::colour_of(2, 0);
    EXPECT_GT(wide.red(), 200);
    EXPECT_GT(wide.blue(), 200);
    EXPECT_EQ(wide.green(), 0);
}

// The legend takes the corner of the map where it covers the fewest bubbles: here the top left.
TEST_F(Map, TheLegendTakesTheEmptiestCorner) {
    std::vector<Row> rows;
    for (int a : {9, 10})
        for (int b : {9, 10}) rows.push_back({{a, b, 0}, {a - 1, b, 0}, 60000.0 + a + b, 60000.0, 0.2, 0.05});
    rows.push_back({{0, 0, 0}, {1, 0, 0}, 50000.0, 50000.1, -0.1, 0.05});
    rows.push_back({{10, 0, 0}, {9, 0, 0}, 50000.0, 50000.1, -0.1, 0.05});
    install(one_iteration(rows));
    choose_mode(5);
    ASSERT_TRUE(legend()->shown());
    plot()->replot();
    const QRectF box = legend()->box();
    const QRectF area = plot()->axisRect()->rect();
    ASSERT_FALSE(box.isEmpty());
    EXPECT_TRUE(area.contains(box));
    EXPECT_LT(box.center().x(), area.center().x());
    EXPECT_LT(box.center().y(), area.center().y());
}

struct TitleCase {
    int mode;
    const char* title;
};

class Title : public Map, public ::testing::WithParamInterface<TitleCase> {};

// The graph's title says what the plot mode shows.
TEST_P(Title, NamesWhatThePlotModeShows) {
    choose_mode(GetParam().mode);
    EXPECT_EQ(title(), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Modes, Title,
                         ::testing::Values(TitleCase{0, "Residuals by measured frequency"},
                                           TitleCase{3, "Residuals by quantum number A"},
                                           TitleCase{4, "Residuals by quantum number B"},
                                           TitleCase{5, "Quantum-number map"}));

// A blend's width row (blank quantum numbers, measured frequency 0) is no line: the frequency plot
// neither draws it nor stretches its x axis to 0 for it.
TEST_F(Map, ABlendsWidthRowStaysOutOfTheFrequencyPlot) {
    install(one_iteration(
        {{{10, 4, 6}, {10, 3, 7}, 60000.0, 60000.1, -0.1, 0.05, 0, false, true, 60000.1, -0.1, 0.5},
         {{10, 4, 7}, {10, 3, 8}, 60000.0, 60000.1, -0.1, 0.05, 0, false, true, 60000.1, -0.1, 0.5},
         {{0, 0, 0}, {0, 0, 0}, 0.0, 0.0, 0.0, 0.2},
         {{9, 1, 8}, {8, 1, 7}, 50000.0, 50000.2, 0.2, 0.05}}));
    choose_mode(0);
    ASSERT_EQ(geti(PANEL_AUTOSCALE), 1);
    EXPECT_GT(getd(PANEL_XMIN), 40000.0);
    EXPECT_EQ(drawn.items.size(), 3u);
    for (const DrawnItem& it : drawn.items) EXPECT_NE(it.row, 2);
    // The other plots place it at its quantum numbers, as before.
    choose_mode(3);
    EXPECT_EQ(drawn.items.size(), 4u);
}

TEST_F(Map, BlendListingsFrequencyPlotLeavesOutZero) {
    const std::filesystem::path path = corpus::corpus_dir() / "generated/blend.fit";
    if (!std::filesystem::is_regular_file(path)) GTEST_SKIP() << path << " is absent";
    SetCtrlVal(panelhandle, PANEL_NQN, corpus::dqn_of("generated/blend.fit"));
    ASSERT_TRUE(load(path.string()));
    SetCtrlVal(panelhandle, PANEL_ITERATION, 1);
    choose_mode(0);
    const FitTable* t = hub().table();
    ASSERT_NE(t, nullptr);
    double lowest = INFINITY;
    int zero = 0;
    for (int i = 0; i < t->rows; ++i) {
        if (t->mfs[i] == 0)
            ++zero;
        else
            lowest = std::min(lowest, t->mfs[i]);
    }
    ASSERT_GT(zero, 0) << "blend.fit has no width row";
    EXPECT_GT(getd(PANEL_XMIN), 0.0);
    EXPECT_GT(getd(PANEL_XMIN), lowest - 0.05 * (getd(PANEL_XMAX) - lowest));
}

} // namespace
