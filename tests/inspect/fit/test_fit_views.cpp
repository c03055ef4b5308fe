// SPDX-License-Identifier: GPL-3.0-or-later
// The fit views in the real window, driven as a user drives them: parameters, convergence, correlations
// and compare mode over hand-made stores installed the way a load installs them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <qcustomplot.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "corpus.h"
#include "display.h"
#include "fit_store.h"
#include "fit_views.h"
#include "headless_panel.h"
#include "hub.h"
#include "inspect.h"
#include "lines_order.h"
#include "load_file.h"
#include "panel.h"
#include "panel_settings.h"
#include "panel_values.h"
#include "seam.h"
#include "views.h"

using namespace inspect;

namespace {

using inspect::fit_views;

// The lines table's columns before compare mode adds its two: its own 11 and the influence and
// robust-spread columns that every table has.
constexpr int steer_columns = 2;
constexpr int base_columns = 11 + steer_columns;
using inspect::hub;

// Installs `s` and writes the panel as a load of it does, then runs the load's redraw.
void install(FitStore s) {
    SetCtrlVal(panelhandle, PANEL_NQN, s.dqn);
    SetCtrlVal(panelhandle, PANEL_NPARAMS, s.nparams);
    SetCtrlVal(panelhandle, PANEL_NLINES, s.nlines);
    store_install(std::move(s));
    SetCtrlVal(panelhandle, PANEL_NITER, nblocks);
    SetCtrlAttribute(panelhandle, PANEL_ITERATION, ATTR_MAX_VALUE, nblocks);
    SetCtrlVal(panelhandle, PANEL_ITERATION, 1);
    redraw_after_load(panelhandle, PANEL_PLOTMODE, EVENT_COMMIT, nullptr, 0, 0);
    QApplication::processEvents();
}

// Types k into the Iteration control and presses Enter, as a user picks an iteration.
void type_iteration(int k) {
    auto* spin = widget<QSpinBox>(PANEL_ITERATION);
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, QString::number(k));
    QTest::keyClick(spin, Qt::Key_Return);
}

void choose_mode(int index) {
    auto* ring = widget<QComboBox>(PANEL_PLOTMODE);
    ring->setFocus();
    while (ring->currentIndex() < index) QTest::keyClick(ring, Qt::Key_Down);
    while (ring->currentIndex() > index) QTest::keyClick(ring, Qt::Key_Up);
}

QMainWindow* area() {
    return qobject_cast<QMainWindow*>(fit_views()->params()->parentWidget()->parentWidget());
}

// Brings the dock titled `title` to the front by clicking its tab, as a user does; a dock that is not
// tabbed is in view already.
void show_view(const QString& title) {
    for (QTabBar* bar : area()->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == title && bar->isVisible()) {
                // A tab scrolled out of the bar is chosen as its scroll buttons would bring it in.
                if (bar->rect().contains(bar->tabRect(i)))
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                else
                    bar->setCurrentIndex(i);
                QApplication::processEvents();
            }
}

// Moves the pointer over cell (a, b) of the heat map, away first: Qt takes a move to where the pointer
// already is (where an earlier test left it) for no move at all.
void point_at_cell(CorrelationView* corr, int a, int b) {
    QWidget* w = corr->plot();
    QTest::mouseMove(w->window()->windowHandle(), QPoint(1, 1));
    QTest::mouseMove(w->window()->windowHandle(), w->mapTo(w->window(), corr->pixel_of(a, b)));
}

QTableView* lines_table() {
    auto* t = seam::panelWidget(panelhandle)->findChild<QTableView*>("linesTable");
    EXPECT_NE(t, nullptr);
    return t;
}

// Clicks the header of `column` of table `t`, as a user sorts by it.
void click_header(QTableView* t, int column) {
    QHeaderView* h = t->horizontalHeader();
    t->scrollTo(t->model()->index(0, column));
    const int x = h->sectionViewportPosition(column) + h->sectionSize(column) / 2;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
}

// The text shown in (row, column) of a view's table, in the order shown.
QString cell(const QTableView* t, int row, int column) {
    return t->model()->index(row, column).data().toString();
}

constexpr int ColIndex = ParamsModel::ColIndex, ColLabel = ParamsModel::ColLabel,
              ColCode = ParamsModel::ColCode, ColValue = ParamsModel::ColValue,
              ColChange = ParamsModel::ColChange, ColChangeErr = ParamsModel::ColChangeErr,
              ColReference = ParamsModel::ColReference, ColDiff = ParamsModel::ColDiff,
              ColDiffErr = ParamsModel::ColDiffErr;

// Six lines of an asymmetric top whose residuals shrink over three iterations.
std::vector<Line> six_lines(int iteration) {
    static const double res[3][6] = {{0.50, -0.30, 0.12, 0.02, -0.05, 0.40},
                                     {0.02, -0.01, 0.03, 0.02, -0.04, 0.01},
                                     {0.01, -0.01, 0.02, 0.02, -0.03, 0.00}};
    const double* r = res[iteration - 1];
    return {
        {{12, 2, 10}, {13, 1, 13}, 8420.3548, r[0], 0.05},
        {{14, 2, 12}, {15, 1, 15}, 14587.8449, r[1], 0.05},
        {{8, 1, 7}, {7, 2, 6}, 25392.7566, r[2], 0.10},
        {{16, 4, 12}, {17, 3, 15}, 31922.3879, r[3], 0.05},
        {{14, 2, 12}, {13, 3, 11}, 47913.2338, r[4], 0.05},
        {{18, 2, 16}, {19, 1, 19}, 54633.5341, r[5], 0.02},
    };
}

// Five parameters over three iterations: everything moves in 1, only -DJK in 2, nothing in 3; C is fixed.
std::vector<IterationInfo> three_iterations() {
    std::vector<IterationInfo> its(3);
    its[0].params = {
        fixture_param(1, 10000, "A", "60778.5497(42)", 60778.5497, 0.0042, 8.5497),
        fixture_param(2, 20000, "B", "10318.06979(180)", 10318.06979, 0.00180, -0.93021),
        fixture_param(3, 30000, "C", "8799.000000000(0)", 8799.0, 0.0, 0.0),
        fixture_param(4, 200, "-DJ", "-6.6029(32)E-03", -6.6029e-03, 3.2e-06, -0.1029e-03),
        fixture_param(5, 1100, "-DJK", "0.116887(46)", 0.116887, 4.6e-05, 0.001887),
    };
    its[1].params = {
        fixture_param(1, 10000, "A", "60778.5492(35)", 60778.5492, 0.0035, -0.0005),
        fixture_param(2, 20000, "B", "10318.06977(122)", 10318.06977, 0.00122, -0.00002),
        fixture_param(3, 30000, "C", "8799.000000000(0)", 8799.0, 0.0, 0.0),
        fixture_param(4, 200, "-DJ", "-6.60277(193)E-03", -6.60277e-03, 1.93e-06, 0.00013e-03),
        fixture_param(5, 1100, "-DJK", "0.1168664(155)", 0.1168664, 1.55e-06, -0.0000204),
    };
    its[2].params = {
        fixture_param(1, 10000, "A", "60778.5492(35)", 60778.5492, 0.0035, 0.0),
        fixture_param(2, 20000, "B", "10318.06977(122)", 10318.06977, 0.00122, 0.0),
        fixture_param(3, 30000, "C", "8799.000000000(0)", 8799.0, 0.0, 0.0),
        fixture_param(4, 200, "-DJ", "-6.60277(193)E-03", -6.60277e-03, 1.93e-06, 0.0),
        fixture_param(5, 1100, "-DJK", "0.1168660(150)", 0.1168660, 1.50e-06, -0.0000004),
    };
    its[0].old_rms_error = 661.44967, its[0].new_rms_error = 0.23637, its[0].mw_rms = 33.072484;
    its[1].old_rms_error = 0.43561, its[1].new_rms_error = 0.24544, its[1].mw_rms = 0.020897;
    its[2].old_rms_error = 0.24544, its[2].new_rms_error = 0.24544, its[2].mw_rms = 0.010626;
    its[0].rejected = 22;
    its[1].diverging = 1;
    return its;
}

// One triangle of the matrix; A - DJ and B - DJK are strongly correlated.
std::vector<FitCorrelation> five_correlations() {
    return {{1, 2, 0.708367}, {1, 3, 0.1},    {1, 4, 0.951}, {1, 5, -0.638337}, {2, 3, 0.2},
            {2, 4, -0.4},     {2, 5, -0.967}, {3, 4, 0.05},  {3, 5, 0.0},       {4, 5, 0.437414}};
}

FitStore asym_store() {
    return fixture_store(
        {make_table(3, six_lines(1)), make_table(3, six_lines(2)), make_table(3, six_lines(3))},
        three_iterations(), five_correlations());
}

// The panel's settings as the program starts; every test starts from them.
PanelSettings start_settings;

class FitViewsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        seam::reset();
        start_settings.restore();
        seam::captureMessages(true);
        if (fit_views()->compare_box()->isChecked())
            QTest::mouseClick(fit_views()->compare_box(), Qt::LeftButton);
        choose_mode(0);
        // The first iteration as reference, as after start, whatever an earlier test compared with.
        fit_views()->reference_spin()->setValue(1);
        // Listing order, as after start, whatever an earlier test sorted by.
        fit_views()->params()->table()->sortByColumn(-1, Qt::AscendingOrder);
        install(asym_store());
    }
};

TEST_F(FitViewsTest, ViewsShareTheWindowWithTheGraph) {
    QMainWindow* a = area();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->centralWidget(), seam::control_widget(panelhandle, PANEL_GRAPH));
    QStringList titles;
    for (QDockWidget* d : a->findChildren<QDockWidget*>()) {
        titles << d->windowTitle();
        EXPECT_TRUE(d->features() & QDockWidget::DockWidgetMovable) << d->windowTitle().toStdString();
        EXPECT_TRUE(d->features() & QDockWidget::DockWidgetFloatable) << d->windowTitle().toStdString();
    }
    for (const char* t : {"Parameters", "Convergence", "Correlations"}) EXPECT_TRUE(titles.contains(t)) << t;
    // Parameters and convergence are on screen together, the graph above them.
    EXPECT_TRUE(fit_views()->params()->isVisible());
    EXPECT_TRUE(fit_views()->convergence()->isVisible());
    EXPECT_GT(seam::control_widget(panelhandle, PANEL_GRAPH)->height(), fit_views()->params()->height());
    // The compare control sits right below the Iteration control, off.
    QCheckBox* box = fit_views()->compare_box();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(fit_views()->reference_spin()->isEnabled());
    const QWidget* iteration = seam::control_widget(panelhandle, PANEL_ITERATION);
    EXPECT_EQ(box->window(), iteration->window());
    EXPECT_GT(box->mapTo(box->window(), QPoint()).y(), iteration->mapTo(iteration->window(), QPoint()).y());
}

TEST_F(FitViewsTest, ParametersOfTheChosenIteration) {
    type_iteration(2);
    ASSERT_EQ(geti(PANEL_ITERATION), 2);
    const QTableView* t = fit_views()->params()->table();
    ASSERT_EQ(t->model()->rowCount(), 5);
    const QAbstractItemModel* m = t->model();
    EXPECT_EQ(m->headerData(ColReference, Qt::Horizontal).toString(), "Iteration 1");
    EXPECT_EQ(m->headerData(ColChangeErr, Qt::Horizontal).toString(), "Change\n\u00f7 error");
    struct Row {
        const char *index, *label, *code, *value, *change, *ratio, *reference;
    };
    const Row rows[] = {
        {"1", "A", "10000", "60778.5492(35)", "-0.0005", "-0.14", "60778.5497(42)"},
        {"2", "B", "20000", "10318.06977(122)", "-0.00002", "-0.02", "10318.06979(180)"},
        {"3", "C", "30000", "8799.000000000(0)", "0", "fixed", "8799.000000000(0)"},
        {"4", "-DJ", "200", "-6.60277(193)E-03", "1.3e-07", "0.07", "-6.6029(32)E-03"},
        {"5", "-DJK", "1100", "0.1168664(155)", "-0.0000204", "-13.16", "0.116887(46)"},
    };
    for (int r = 0; r < 5; ++r) {
        const Row& e = rows[r];
        SCOPED_TRACE(e.label);
        EXPECT_EQ(cell(t, r, ColIndex), e.index);
        EXPECT_EQ(cell(t, r, ColLabel), e.label);
        EXPECT_EQ(cell(t, r, ColCode), e.code);
        EXPECT_EQ(cell(t, r, ColValue), e.value);
        EXPECT_EQ(cell(t, r, ColChange), e.change);
        EXPECT_EQ(cell(t, r, ColChangeErr), e.ratio);
        EXPECT_EQ(cell(t, r, ColReference), e.reference);
    }
    // Differences belong to compare mode.
    EXPECT_TRUE(t->isColumnHidden(ColDiff));
    EXPECT_TRUE(t->isColumnHidden(ColDiffErr));
    EXPECT_EQ(fit_views()->params()->caption()->text().toStdString(),
              "Iteration 2: 5 parameters, 1 not converged (shaded), 1 fixed");

    type_iteration(3);
    EXPECT_EQ(cell(t, 4, ColValue), "0.1168660(150)");
    EXPECT_EQ(cell(t, 4, ColReference), "0.116887(46)");
}

TEST_F(FitViewsTest, NearlyFullCorrelationsAndNegativeZeroChangesReadAsTheyAre) {
    // A listing's |r| just below 1, and changes it writes as "-0.00000" (no change, negative sign).
    std::vector<IterationInfo> its = three_iterations();
    its[2].params[0].change = -0.0;
    its[2].params[1].change = -0.0;
    install(fixture_store(
        {make_table(3, six_lines(1)), make_table(3, six_lines(2)), make_table(3, six_lines(3))}, its,
        {{1, 2, -0.999845}, {1, 4, 0.99999996}, {2, 4, -0.00004}, {1, 5, 0.3}, {2, 5, -0.5}}));
    CorrelationView* corr = fit_views()->correlations();
    show_view("Correlations");
    ASSERT_GE(corr->pairs()->rowCount(), 3);
    EXPECT_EQ(corr->pairs()->item(0, 1)->text(), "0.99999996"); // A - DJ
    // As the read-out writes it, with a real minus sign.
    EXPECT_EQ(corr->pairs()->item(1, 1)->text(), QString::fromUtf8("\u22120.9998")); // A - B
    corr->plot()->replot();
    point_at_cell(corr, 1, 0);
    EXPECT_EQ(corr->readout()->text().toStdString(), "A \u2013 B: r = \u22120.9998");
    point_at_cell(corr, 3, 1);
    EXPECT_EQ(corr->readout()->text().toStdString(), "B \u2013 -DJ: r = 0.0000");

    show_view("Parameters");
    type_iteration(3);
    const QTableView* t = fit_views()->params()->table();
    for (int r : {0, 1}) {
        EXPECT_EQ(cell(t, r, ColChange), "0") << r;
        EXPECT_EQ(cell(t, r, ColChangeErr), "0.00") << r;
        // The exact figure stays for sorting.
        EXPECT_TRUE(std::signbit(t->model()->index(r, ColChange).data(ParamsModel::SortRole).toDouble()))
            << r;
    }
}

// A fit of n parameters P1..Pn in one iteration whose pairs are all strongly correlated (one triangle,
// signs alternating) but for P11 - P21, r = 0.5.
FitStore all_strong_store(int n) {
    std::vector<IterationInfo> its(1);
    std::vector<FitCorrelation> tri;
    for (int i = 1; i <= n; ++i) {
        its[0].params.push_back(
            fixture_param(i, 100 * i, ("P" + std::to_string(i)).c_str(), "1.0(1)", 1, 0.1, 0));
        for (int j = i + 1; j <= n; ++j) tri.push_back({i, j, (i + j) % 2 ? -0.99 : 0.99});
    }
    for (FitCorrelation& c : tri)
        if (c.i == 11 && c.j == 21) c.r = 0.5;
    return fixture_store({make_table(3, six_lines(1))}, std::move(its), std::move(tri));
}

QCPColorMap* heat_map() {
    return qobject_cast<QCPColorMap*>(fit_views()->correlations()->plot()->plottable(0));
}

bool is_ink(QRgb c) {
    return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60;
}

TEST_F(FitViewsTest, TriplesNamingParametersTheListingLacksAreReportedNotAllocated) {
    // 0.8 MB of triples naming 70,001 parameters: in a listing of 5, and in one that counts 70,000.
    std::vector<FitCorrelation> chain;
    for (int i = 1; i <= 70000; ++i) chain.push_back({i, i + 1, 0.5});
    CorrelationView* corr = fit_views()->correlations();
    show_view("Correlations");
    FitStore five = fixture_store({make_table(3, six_lines(1))}, {three_iterations()[0]}, chain);
    install(std::move(five));
    ASSERT_TRUE(corr->has_matrix());
    EXPECT_EQ(corr->matrix().n, 5);
    EXPECT_EQ(corr->matrix().outside, 69996u);
    const QString readout = corr->readout()->text();
    EXPECT_NE(readout.indexOf("69996 entries name parameters the listing does not have"), -1)
        << readout.toStdString();

    FitStore counted = fixture_store({make_table(3, six_lines(1))}, {three_iterations()[0]}, chain);
    counted.nparams = 70000;
    install(std::move(counted));
    EXPECT_FALSE(corr->has_matrix());
    EXPECT_TRUE(corr->empty_note()->isVisible());
    EXPECT_NE(corr->empty_note()->text().indexOf("70000 parameters, more than"), -1)
        << corr->empty_note()->text().toStdString();
    EXPECT_TRUE(heat_map()->data()->isEmpty());
}

class AllStrong : public FitViewsTest, public ::testing::WithParamInterface<int> {};

TEST_P(AllStrong, OutlinesAreDrawnIntoTheMapNotAddedAsItems) {
    const int n = GetParam();
    CorrelationView* corr = fit_views()->correlations();
    show_view("Correlations");
    install(all_strong_store(n));
    corr->plot()->replot();
    EXPECT_EQ(corr->plot()->itemCount(), 0);
    EXPECT_EQ(corr->plot()->plottableCount(), 1);
    EXPECT_EQ(corr->outlined(), n * (n - 1) - 2);
    const QImage image = corr->map_image();
    const int k = corr->map_scale();
    ASSERT_GE(k, 3);
    ASSERT_EQ(image.width(), n * k);
    ASSERT_EQ(image.height(), n * k);
    // Cell (column a, row b): its left border pixel and its centre, on its middle line.
    const auto border = [&](int a, int b) { return image.pixel(a * k, b * k + k / 2); };
    const auto centre = [&](int a, int b) { return image.pixel(a * k + k / 2, b * k + k / 2); };
    for (const auto& [a, b] :
         {std::pair{21, 10}, std::pair{10, 21}, std::pair{3, 0}, std::pair{n - 1, n - 2}}) {
        SCOPED_TRACE(std::to_string(a) + ", " + std::to_string(b));
        EXPECT_TRUE(is_ink(border(a, b)));
        EXPECT_FALSE(is_ink(centre(a, b))); // the cell's own colour inside its outline
    }
    // P11 - P21 (r = 0.5) and the diagonal are not outlined.
    for (const auto& [a, b] : {std::pair{20, 10}, std::pair{10, 20}, std::pair{5, 5}}) {
        SCOPED_TRACE(std::to_string(a) + ", " + std::to_string(b));
        EXPECT_FALSE(is_ink(border(a, b)));
        EXPECT_EQ(border(a, b), centre(a, b));
    }
}

INSTANTIATE_TEST_SUITE_P(Correlations, AllStrong, ::testing::Values(300, 1000));

TEST_F(FitViewsTest, StrongCellsAreOutlinedOnScreen) {
    CorrelationView* corr = fit_views()->correlations();
    show_view("Correlations");
    // Cells wide enough that a neighbour's outline stays clear of the pixels sampled, whatever room the
    // other tabs leave the dock.
    struct KeepSize {
        QWidget* w;
        QSize was;
        ~KeepSize() { w->resize(was); }
    } keep{corr->plot(), corr->plot()->size()};
    corr->plot()->resize(std::max(keep.was.width(), 640), std::max(keep.was.height(), 300));
    corr->plot()->replot();
    EXPECT_EQ(corr->plot()->itemCount(), 0);
    const QImage shot = corr->plot()->grab().toImage();
    // The darkest pixel just inside the left edge of cell (a, b), on its middle line.
    const auto darkest = [&](int a, int b) {
        const double left = corr->plot()->xAxis->coordToPixel(a - 0.5);
        const int y = corr->pixel_of(a, b).y();
        int dark = 255;
        for (int x = static_cast<int>(std::ceil(left)); x <= static_cast<int>(left) + 2; ++x)
            dark = std::min(dark, qGray(shot.pixel(x, y)));
        return dark;
    };
    EXPECT_LT(darkest(4, 1), 60);  // B - -DJK, r = -0.967
    EXPECT_LT(darkest(0, 3), 60);  // -DJ - A, r = 0.951
    EXPECT_GT(darkest(2, 0), 150); // A - C, r = 0.1
    EXPECT_GT(darkest(1, 3), 150); // -DJ - B, r = -0.4
}

TEST_F(FitViewsTest, HeatMapIsBuiltOnlyWhenShown) {
    // The Correlations tab behind the Parameters tab.
    CorrelationView* corr = fit_views()->correlations();
    show_view("Parameters");
    install(all_strong_store(300));
    ASSERT_TRUE(corr->plot()->visibleRegion().isEmpty());
    EXPECT_TRUE(heat_map()->data()->isEmpty());
    // What the view says is there before the map is drawn.
    EXPECT_EQ(corr->matrix().n, 300);
    EXPECT_NE(corr->readout()->text().indexOf("300 parameters"), -1);
    show_view("Correlations");
    ASSERT_FALSE(corr->plot()->visibleRegion().isEmpty());
    EXPECT_EQ(heat_map()->data()->keySize(), 300);
    EXPECT_EQ(heat_map()->data()->valueSize(), 300);
    EXPECT_DOUBLE_EQ(heat_map()->data()->cell(20, 10), 0.5);
    // A load while the tab is behind another frees the old map and builds none.
    show_view("Parameters");
    install(asym_store());
    EXPECT_TRUE(heat_map()->data()->isEmpty());
    show_view("Correlations");
    EXPECT_EQ(heat_map()->data()->keySize(), 5);
}

// A row whose numbers the listing does not hold (a diverged fit's "nan") keeps its place with its index
// and label, says so where its value stands, and is counted in the caption.
TEST_F(FitViewsTest, RowWithoutNumbersIsShownAndCounted) {
    std::vector<IterationInfo> its = three_iterations();
    FitParam& p = its[1].params[1];
    p.written = "nan(  0)      nan";
    p.value = p.error = p.change = std::nan("");
    p.not_a_number = true;
    install(fixture_store(
        {make_table(3, six_lines(1)), make_table(3, six_lines(2)), make_table(3, six_lines(3))}, its));
    show_view("Parameters");
    type_iteration(2);
    const QTableView* t = fit_views()->params()->table();
    ASSERT_EQ(t->model()->rowCount(), 5);
    EXPECT_EQ(cell(t, 1, ColIndex), "2");
    EXPECT_EQ(cell(t, 1, ColLabel), "B");
    EXPECT_EQ(cell(t, 1, ColValue), "not a number in the listing");
    EXPECT_EQ(cell(t, 1, ColChange), "");
    EXPECT_EQ(cell(t, 1, ColChangeErr), "");
    EXPECT_EQ(cell(t, 0, ColValue), "60778.5492(35)");
    EXPECT_EQ(fit_views()->params()->caption()->text().toStdString(),
              "Iteration 2: 5 parameters, 1 not converged (shaded), 1 fixed, 1 not a number in the listing");
    // As the reference of a later iteration it has no value to compare with either.
    type_iteration(3);
    QTest::mouseClick(fit_views()->compare_box(), Qt::LeftButton);
    QSpinBox* spin = fit_views()->reference_spin();
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_Up);
    ASSERT_EQ(fit_views()->reference(), 2);
    EXPECT_EQ(cell(t, 1, ColReference), "not a number in the listing");
    EXPECT_EQ(cell(t, 1, ColDiff), "");
}

TEST_F(FitViewsTest, NotConvergedRowsAreMarkedAndFixedOnesShownAsFixed) {
    struct Case {
        int iteration;
        const char* states[5];
    };
    const Case cases[] = {
        {1, {"not converged", "not converged", "fixed", "not converged", "not converged"}},
        {2, {"converged", "converged", "fixed", "converged", "not converged"}},
        {3, {"converged", "converged", "fixed", "converged", "converged"}},
    };
    const QTableView* t = fit_views()->params()->table();
    for (const Case& c : cases) {
        type_iteration(c.iteration);
        for (int r = 0; r < 5; ++r) {
            SCOPED_TRACE("iteration " + std::to_string(c.iteration) + ", row " + std::to_string(r));
            const std::string state = c.states[r];
            const QModelIndex i = t->model()->index(r, ColValue);
            const QString tip = i.data(Qt::ToolTipRole).toString();
            EXPECT_TRUE(tip.startsWith(state == "not converged" ? "Not yet converged"
                                       : state == "fixed"       ? "Fixed"
                                                                : "Converged"))
                << tip.toStdString();
            EXPECT_EQ(cell(t, r, ColChangeErr) == "fixed", state == "fixed");
            // Every cell of a row that has not converged is shaded; no other row is.
            EXPECT_EQ(i.data(Qt::BackgroundRole).isValid(), state == "not converged");
            EXPECT_EQ(t->model()->index(r, ColLabel).data(Qt::BackgroundRole).isValid(),
                      state == "not converged");
            EXPECT_EQ(i.data(Qt::ForegroundRole).isValid(), state == "fixed");
        }
    }
}

TEST_F(FitViewsTest, SortingByAColumnHeaderAndCopyingRows) {
    ParamsView* view = fit_views()->params();
    CopyTableView* t = view->table();
    show_view("Parameters");
    QHeaderView* h = t->horizontalHeader();
    const int x = h->sectionViewportPosition(ColChangeErr) + h->sectionSize(ColChangeErr) / 2;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    ASSERT_EQ(h->sortIndicatorSection(), ColChangeErr);
    // Iteration 1's |change ÷ error| : A 2035.6, B 516.8, C none, -DJ 32.2, -DJK 41.0. The fixed C
    // has no ratio and goes last whichever the order.
    const bool up = h->sortIndicatorOrder() == Qt::AscendingOrder;
    const QStringList expected =
        up ? QStringList{"-DJ", "-DJK", "B", "A", "C"} : QStringList{"A", "B", "-DJK", "-DJ", "C"};
    QStringList order;
    for (int r = 0; r < 5; ++r) order << cell(t, r, ColLabel);
    EXPECT_EQ(order, expected);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    order.clear();
    for (int r = 0; r < 5; ++r) order << cell(t, r, ColLabel);
    const QStringList flipped =
        !up ? QStringList{"-DJ", "-DJK", "B", "A", "C"} : QStringList{"A", "B", "-DJK", "-DJ", "C"};
    EXPECT_EQ(order, flipped);

    // Click the first row shown, Ctrl+click the third, Ctrl+C.
    const auto row_point = [t](int r) {
        return QPoint(t->columnViewportPosition(ColLabel) + 5, t->rowViewportPosition(r) + 5);
    };
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, row_point(0));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::ControlModifier, row_point(2));
    t->setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(t, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "#\tParameter\tValue (error)\tIteration 1\tChange\tChange \u00f7 error\tCode");
    EXPECT_EQ(lines[1].split('\t')[1], order[0]);
    EXPECT_EQ(lines[2].split('\t')[1], order[2]);
    EXPECT_EQ(lines[2].split('\t').size(), 7);
}

TEST_F(FitViewsTest, ARedrawOfTheSameIterationKeepsTheSelectedParameter) {
    show_view("Parameters");
    CopyTableView* t = fit_views()->params()->table();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                      QPoint(t->columnViewportPosition(ColLabel) + 5, t->rowViewportPosition(3) + 5));
    ASSERT_EQ(t->selectionModel()->selectedRows().size(), 1);
    choose_mode(1); // another plot, the same iteration
    ASSERT_EQ(t->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(t->selectionModel()->selectedRows()[0].row(), 3);
    type_iteration(2); // another iteration shows other rows
    EXPECT_EQ(fit_views()->params()->model()->iteration(), 2);
    choose_mode(0);
}

TEST_F(FitViewsTest, SavedAsCsvAndAFailedWriteSaysWhy) {
    QTemporaryDir dir;
    const QString path = dir.filePath("params.csv");
    type_iteration(2);
    seam::queueFileAnswer(VAL_NEW_FILE_SELECTED, path.toStdString());
    QTest::mouseClick(fit_views()->params()->save_button(), Qt::LeftButton);
    // A CSV file, named after the listing when it has a file.
    EXPECT_EQ(QFileInfo(QString::fromStdString(seam::lastFileDialog().pattern)).suffix(), "csv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "iteration,index,code,label,written,value,error,change,change_over_error,state,"
                        "reference_iteration,reference_value,difference,difference_over_error");
    const QStringList a = lines[1].split(',');
    ASSERT_EQ(a.size(), 14);
    EXPECT_EQ(a[0], "2");
    EXPECT_EQ(a[3], "A");
    EXPECT_EQ(a[4], "60778.5492(35)");
    EXPECT_EQ(a[5].toDouble(), 60778.5492);
    EXPECT_EQ(a[6].toDouble(), 0.0035);
    EXPECT_EQ(a[9], "converged");
    EXPECT_EQ(a[11].toDouble(), 60778.5497);
    EXPECT_EQ(a[12].toDouble(), 60778.5492 - 60778.5497);
    const QStringList c = lines[3].split(',');
    EXPECT_EQ(c[9], "fixed");
    EXPECT_EQ(c[8], ""); // no ratio for a fixed parameter
    EXPECT_TRUE(seam::messages().empty());

    const std::string bad = dir.filePath("missing/params.csv").toStdString();
    seam::queueFileAnswer(VAL_NEW_FILE_SELECTED, bad);
    QTest::mouseClick(fit_views()->params()->save_button(), Qt::LeftButton);
    ASSERT_EQ(seam::messages().size(), 1u);
    EXPECT_NE(seam::messages()[0].text.find("The parameters could not be saved to \"" + bad + "\": "),
              std::string::npos)
        << seam::messages()[0].text;
}

TEST_F(FitViewsTest, AClickOnTheConvergencePlotSelectsTheIteration) {
    ConvergenceView* conv = fit_views()->convergence();
    show_view("Convergence");
    conv->plot()->replot();
    EXPECT_TRUE(conv->log_scale()); // 661 down to 0.01: more than two decades
    EXPECT_EQ(conv->selected(), 1);
    GetUserEvent(0, nullptr, nullptr); // nothing waiting from the set-up
    seam::reset();

    QTest::mouseClick(conv->plot(), Qt::LeftButton, {}, conv->pixel_of(3));
    // As typing 3 into the Iteration control would: the value, the redraw, and the commit.
    EXPECT_EQ(geti(PANEL_ITERATION), 3);
    EXPECT_DOUBLE_EQ(getd(PANEL_ITER_RMS), 3.5);
    EXPECT_DOUBLE_EQ(getd(PANEL_RMS_ERROR), 2.25);
    int panel = 0, control = 0;
    EXPECT_EQ(GetUserEvent(0, &panel, &control), PANEL_ITERATION);
    EXPECT_EQ(panel, panelhandle);
    EXPECT_EQ(conv->selected(), 3);
    EXPECT_EQ(fit_views()->params()->model()->iteration(), 3);
    EXPECT_NE(conv->readout()->text().indexOf("Iteration 3: RMS error 0.24544 \u2192 0.24544"), -1)
        << conv->readout()->text().toStdString();

    QTest::mouseClick(conv->plot(), Qt::LeftButton, {}, conv->pixel_of(2));
    EXPECT_EQ(geti(PANEL_ITERATION), 2);
    EXPECT_NE(conv->readout()->text().indexOf("diverging"), -1) << conv->readout()->text().toStdString();

    // Beside every iteration (the left margin) nothing is picked.
    QTest::mouseClick(conv->plot(), Qt::LeftButton, {}, QPoint(2, conv->pixel_of(1).y()));
    EXPECT_EQ(geti(PANEL_ITERATION), 2);
    EXPECT_EQ(conv->iteration_at(QPoint(2, conv->pixel_of(1).y())), 0);
}

TEST_F(FitViewsTest, ConvergenceShowsDivergingAndRejected) {
    QCustomPlot* p = fit_views()->convergence()->plot();
    // Graphs: old, new, microwave, diverging; bars of the rejected lines.
    ASSERT_EQ(p->graphCount(), 4);
    EXPECT_EQ(p->graph(0)->dataCount(), 3);
    EXPECT_DOUBLE_EQ(p->graph(0)->data()->at(0)->value, 661.44967);
    EXPECT_DOUBLE_EQ(p->graph(2)->data()->at(2)->value, 0.010626);
    ASSERT_EQ(p->graph(3)->dataCount(), 1);
    EXPECT_DOUBLE_EQ(p->graph(3)->data()->at(0)->key, 2.0);
    auto* bars = qobject_cast<QCPBars*>(p->plottable(0));
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->dataCount(), 1);
    EXPECT_DOUBLE_EQ(bars->data()->at(0)->key, 1.0);
    EXPECT_DOUBLE_EQ(bars->data()->at(0)->value, 22.0);

    // Figures within two decades keep a linear axis.
    std::vector<IterationInfo> its = three_iterations();
    its[0].old_rms_error = 2.0, its[0].mw_rms = 0.5, its[1].mw_rms = 0.3, its[2].mw_rms = 0.25;
    install(fixture_store(
        {make_table(3, six_lines(1)), make_table(3, six_lines(2)), make_table(3, six_lines(3))}, its));
    EXPECT_FALSE(fit_views()->convergence()->log_scale());
}

// The read-outs count as a sentence does: "1 line rejected", "1 pair with |r| >= 0.95".
TEST_F(FitViewsTest, ReadOutsSayOneLineAndOnePair) {
    const struct {
        int rejected;
        const char* readout;
        std::vector<FitCorrelation> matrix;
        const char* pairs;
    } cases[] = {
        {0, "0 lines rejected", {{1, 2, 0.5}}, "0 pairs with"},
        {1, "1 line rejected", {{1, 2, 0.96}}, "1 pair with"},
        {2, "2 lines rejected", {{1, 2, 0.96}, {1, 3, -0.99}}, "2 pairs with"},
    };
    for (const auto& c : cases) {
        std::vector<IterationInfo> its = three_iterations();
        its[0].rejected = c.rejected;
        install(fixture_store({make_table(3, six_lines(1))}, {its[0]}, c.matrix));
        const QString conv = fit_views()->convergence()->readout()->text();
        EXPECT_NE(conv.indexOf(c.readout), -1) << conv.toStdString();
        const QString corr = fit_views()->correlations()->readout()->text();
        EXPECT_NE(corr.indexOf(c.pairs), -1) << corr.toStdString();
    }
}

TEST_F(FitViewsTest, HeatMapHoverReadsOutThePair) {
    CorrelationView* corr = fit_views()->correlations();
    show_view("Correlations");
    corr->plot()->replot();
    ASSERT_TRUE(corr->has_matrix());
    EXPECT_EQ(corr->outlined(), 4); // A - DJ and B - DJK, in both triangles
    // Row B, column -DJK, as a user moves the mouse over it.
    point_at_cell(corr, 4, 1);
    EXPECT_EQ(corr->readout()->text().toStdString(), "B \u2013 -DJK: r = \u22120.9670");
    point_at_cell(corr, 0, 3);
    EXPECT_EQ(corr->readout()->text().toStdString(), "-DJ \u2013 A: r = 0.9510");
    // The strongest pairs, strongest first.
    ASSERT_GE(corr->pairs()->rowCount(), 3);
    EXPECT_EQ(corr->pairs()->item(0, 0)->text().toStdString(), "B \u2013 -DJK");
    EXPECT_EQ(corr->pairs()->item(0, 1)->text(), QString::fromUtf8("\u22120.9670"));
    // A copy of the pairs: every pair with a header when none is selected, the selected one else; r
    // with every digit the listing gave.
    corr->pairs()->clearSelection();
    corr->pairs()->setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(corr->pairs(), Qt::Key_C, Qt::ControlModifier);
    QStringList copied = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(copied.size(), 1 + corr->pairs()->rowCount());
    EXPECT_EQ(copied[0], "Most correlated\tr");
    EXPECT_EQ(copied[1].toStdString(), "B \u2013 -DJK\t-0.967");
    corr->pairs()->selectRow(1);
    QApplication::clipboard()->clear();
    QTest::keyClick(corr->pairs(), Qt::Key_C, Qt::ControlModifier);
    copied = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(copied.size(), 2);
    EXPECT_EQ(copied[1].toStdString(), "A \u2013 -DJ\t0.951");
    EXPECT_EQ(corr->pairs()->item(1, 0)->text().toStdString(), "A \u2013 -DJ");
    EXPECT_EQ(corr->pairs()->item(2, 1)->text(), "0.7084");
    // The colours: -1 blue, 0 white, +1 red.
    QCPColorGradient g = qobject_cast<QCPColorMap*>(corr->plot()->plottable(0))->gradient();
    QRgb c[3];
    const double rs[3] = {-1, 0, 1};
    g.colorize(rs, QCPRange(-1, 1), c, 3);
    EXPECT_GT(qBlue(c[0]), 2 * qRed(c[0]));
    EXPECT_GE(std::min({qRed(c[1]), qGreen(c[1]), qBlue(c[1])}), 250);
    EXPECT_GT(qRed(c[2]), 2 * qBlue(c[2]));

    install(fixture_store({make_table(3, six_lines(1))}, {three_iterations()[0]}));
    EXPECT_FALSE(corr->has_matrix());
    EXPECT_TRUE(corr->empty_note()->isVisible());
    EXPECT_NE(corr->empty_note()->text().indexOf("no correlation matrix"), -1);
}

TEST_F(FitViewsTest, CompareModeDrawsTheReferenceUnderneathAndShowsDifferences) {
    QCustomPlot* graph = seam::graph_plot(panelhandle, PANEL_GRAPH);
    type_iteration(3);
    const int shown = geti(PANEL_MW_SHOWN);
    const double mw_rms = getd(PANEL_MW_RMS);
    ASSERT_EQ(graph->graphCount(), 1);
    const QCPGraph* own = graph->graph(0);

    QTest::mouseClick(fit_views()->compare_box(), Qt::LeftButton);
    ASSERT_TRUE(fit_views()->comparing());
    EXPECT_TRUE(fit_views()->reference_spin()->isEnabled());
    EXPECT_EQ(fit_views()->reference(), 1);
    QCPGraph* ref = fit_views()->reference_plot();
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(graph->graphCount(), 2);
    EXPECT_EQ(ref->layer()->index() < own->layer()->index(), true); // underneath
    // A colour that stands apart from the redraw's markers.
    const QColor refColor = ref->scatterStyle().pen().color(), ownColor = own->pen().color();
    EXPECT_NE(refColor, ownColor);
    EXPECT_GT(refColor.blue(), 2 * refColor.red());
    ASSERT_EQ(ref->dataCount(), 6);
    EXPECT_DOUBLE_EQ(ref->data()->at(0)->key, 8420.3548);
    EXPECT_DOUBLE_EQ(ref->data()->at(0)->value, 0.50);
    // The redraw's own plot and counts are as they were.
    EXPECT_EQ(geti(PANEL_MW_SHOWN), shown);
    EXPECT_EQ(getd(PANEL_MW_RMS), mw_rms);
    EXPECT_DOUBLE_EQ(own->data()->at(0)->value, 0.01);
    EXPECT_NE(fit_views()->compare_note()->text().indexOf("matched by line number"), -1);
    EXPECT_EQ(fit_views()->row_match().ref_row, (std::vector<int>{0, 1, 2, 3, 4, 5}));

    // The parameters gain the differences against iteration 1.
    const QTableView* t = fit_views()->params()->table();
    EXPECT_FALSE(t->isColumnHidden(ColDiff));
    EXPECT_FALSE(t->isColumnHidden(ColDiffErr));
    EXPECT_EQ(t->model()->headerData(ColDiff, Qt::Horizontal).toString(), "\u0394 vs 1");
    EXPECT_EQ(cell(t, 0, ColDiff), "-0.0005");
    EXPECT_EQ(cell(t, 0, ColDiffErr), "-0.14");
    EXPECT_EQ(cell(t, 4, ColDiff), "-0.0000210");
    EXPECT_EQ(cell(t, 4, ColDiffErr), QString::number((0.1168660 - 0.116887) / 1.5e-06, 'f', 2));
    EXPECT_EQ(cell(t, 2, ColDiffErr), ""); // fixed

    // Another reference, stepped up with the keyboard: iteration 2's residuals underneath.
    QSpinBox* spin = fit_views()->reference_spin();
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(fit_views()->reference(), 2);
    ASSERT_NE(fit_views()->reference_plot(), nullptr);
    EXPECT_DOUBLE_EQ(fit_views()->reference_plot()->data()->at(0)->value, 0.02);
    EXPECT_EQ(t->model()->headerData(ColReference, Qt::Horizontal).toString(), "Iteration 2");

    // Against the upper quantum number at position A, the reference follows; the map has none.
    choose_mode(1);
    ASSERT_EQ(geti(PANEL_PLOTMODE), 3);
    ASSERT_NE(fit_views()->reference_plot(), nullptr);
    EXPECT_DOUBLE_EQ(fit_views()->reference_plot()->data()->at(0)->key, 8.0); // smallest N of the lines
    choose_mode(3);
    ASSERT_EQ(geti(PANEL_PLOTMODE), 5);
    EXPECT_EQ(fit_views()->reference_plot(), nullptr);
    EXPECT_EQ(graph->graphCount(), 0);
    choose_mode(0);

    // Off again: no grey plot, no differences.
    QTest::mouseClick(fit_views()->compare_box(), Qt::LeftButton);
    EXPECT_EQ(fit_views()->reference_plot(), nullptr);
    EXPECT_EQ(graph->graphCount(), 1);
    EXPECT_TRUE(t->isColumnHidden(ColDiff));
}

TEST_F(FitViewsTest, CompareAddsSortableDifferencesToTheLinesTable) {
    show_view("Lines");
    QTableView* t = lines_table();
    ASSERT_EQ(t->model()->columnCount(), base_columns);
    type_iteration(3);
    QTest::mouseClick(fit_views()->compare_box(), Qt::LeftButton);
    QAbstractItemModel* m = t->model();
    ASSERT_EQ(m->columnCount(), base_columns + 2);
    EXPECT_EQ(m->headerData(base_columns, Qt::Horizontal).toString(), "\u0394 residual (MHz)");
    EXPECT_EQ(m->headerData(base_columns + 1, Qt::Horizontal).toString(), "\u0394 (residual \u00f7 unc.)");

    // Iteration 3 against 1: residual changes -0.49, 0.29, -0.10, 0, 0.02, -0.40 for rows 1..6, and
    // over the uncertainties -9.8, 5.8, -1.0, 0, 0.4, -20. Sorted by a click, the largest first.
    const auto rows_shown = [m] {
        QStringList rows;
        for (int r = 0; r < m->rowCount(); ++r) rows << m->index(r, 0).data().toString();
        return rows;
    };
    const auto sorted_largest_first = [&](int column, const QStringList& expected) {
        click_header(t, column);
        if (t->horizontalHeader()->sortIndicatorOrder() != Qt::DescendingOrder) click_header(t, column);
        EXPECT_EQ(rows_shown(), expected) << "column " << column;
    };
    sorted_largest_first(base_columns, {"1", "6", "2", "3", "5", "4"});
    EXPECT_EQ(m->index(0, base_columns).data().toString(), QString::number(0.01 - 0.50, 'g', 6));
    EXPECT_EQ(m->index(0, base_columns + 1).data().toString(),
              QString::number(0.01 / 0.05 - 0.50 / 0.05, 'f', 2));
    sorted_largest_first(base_columns + 1, {"6", "1", "2", "3", "5", "4"});
    EXPECT_EQ(m->index(0, base_columns + 1).data().toString(), "-20.00");

    // Copies carry the differences, exactly.
    t->setFocus();
    t->selectRow(0);
    QApplication::clipboard()->clear();
    QTest::keyClick(t, Qt::Key_C, Qt::ControlModifier);
    const QStringList copied = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(copied.size(), 2);
    EXPECT_TRUE(copied[0].endsWith("\t\u0394 residual (MHz)\t\u0394 (residual \u00f7 unc.)"))
        << copied[0].toStdString();
    EXPECT_DOUBLE_EQ(copied[1].split('\t')[base_columns].toDouble(), 0.00 - 0.40);

    // Another reference changes the differences: iteration 2, where row 6's residual was 0.01.
    QSpinBox* spin = fit_views()->reference_spin();
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(m->columnCount(), base_columns + 2);
    EXPECT_EQ(rows_shown()[0], "6");
    EXPECT_EQ(m->index(0, base_columns).data().toString(), QString::number(0.00 - 0.01, 'g', 6));

    // A new load while sorted by a difference: the differences are the new listing's.
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_Down);
    sorted_largest_first(base_columns, {"1", "6", "2", "3", "5", "4"});
    install(asym_store());
    type_iteration(3);
    ASSERT_EQ(m->columnCount(), base_columns + 2);
    EXPECT_EQ(fit_views()->reference(), 1); // a new listing compares with its first iteration again
    EXPECT_EQ(rows_shown(), (QStringList{"1", "6", "2", "3", "5", "4"}));

    // Off: the table's own columns, in its own default order (worst residual / uncertainty first).
    QTest::mouseClick(fit_views()->compare_box(), Qt::LeftButton);
    EXPECT_EQ(m->columnCount(), base_columns);
    EXPECT_EQ(t->horizontalHeader()->sortIndicatorSection(), static_cast<int>(LineColumn::ratio));
}

TEST_F(FitViewsTest, CompareSaysWhenTheTablesHoldDifferentLines) {
    std::vector<Line> second = six_lines(2);
    std::swap(second[0], second[5]);
    second.erase(second.begin() + 2);                                 // the 25392 MHz line left the table
    second.push_back({{3, 0, 3}, {2, 1, 2}, 60000.125, 0.005, 0.05}); // and a line the first lacks joined
    install(fixture_store({make_table(3, six_lines(1)), make_table(3, second)}, {}));
    type_iteration(2);
    QTest::mouseClick(fit_views()->compare_box(), Qt::LeftButton);
    EXPECT_FALSE(fit_views()->row_match().same_lines);
    EXPECT_EQ(fit_views()->row_match().ref_row, (std::vector<int>{5, 1, 3, 4, 0, -1}));
    const QString note = fit_views()->compare_note()->text();
    EXPECT_NE(note.indexOf("hold different lines"), -1) << note.toStdString();
    EXPECT_NE(note.indexOf("5 of 6 rows"), -1) << note.toStdString();
    EXPECT_TRUE(fit_views()->compare_note()->isVisible());

    // The differences follow the lines, not the row numbers.
    QTableView* t = lines_table();
    click_header(t, 0);
    if (t->horizontalHeader()->sortIndicatorOrder() != Qt::AscendingOrder) click_header(t, 0);
    QAbstractItemModel* m = t->model();
    ASSERT_EQ(m->rowCount(), 6);
    EXPECT_EQ(m->index(0, base_columns).data().toString(),
              QString::number(0.01 - 0.40, 'g', 6)); // the 54633 MHz line
    EXPECT_EQ(m->index(1, base_columns).data().toString(), QString::number(-0.01 + 0.30, 'g', 6));
    EXPECT_EQ(m->index(5, base_columns).data().toString(), "\u2014"); // not in iteration 1
    EXPECT_EQ(m->index(5, base_columns + 1).data().toString(), "\u2014");
}

// A redraw that leaves the differences as they were (another plot of the same iteration, the same
// iteration committed again) leaves the lines table as the user had it: its order, its scroll position
// and its selection.
TEST_F(FitViewsTest, ARedrawInCompareModeKeepsTheLinesTablesPlace) {
    std::vector<Line> first, second;
    for (int i = 0; i < 300; ++i) {
        first.push_back({{i % 30, 1, 2}, {i % 30, 0, 3}, 1000.0 + i, 0.001 * (i % 17), 0.05});
        second.push_back({{i % 30, 1, 2}, {i % 30, 0, 3}, 1000.0 + i, 0.002 * (i % 13), 0.05});
    }
    install(fixture_store({make_table(3, first), make_table(3, second)}, {}));
    show_view("Lines");
    QTableView* t = lines_table();
    type_iteration(2);
    QTest::mouseClick(fit_views()->compare_box(), Qt::LeftButton);
    QAbstractItemModel* m = t->model();
    ASSERT_EQ(m->columnCount(), base_columns + 2);
    click_header(t, base_columns);

    // A line picked halfway down, then the table scrolled on to its end, past the line.
    QScrollBar* bar = t->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    QApplication::processEvents();
    const int picked = t->rowAt(t->viewport()->height() / 2);
    ASSERT_GE(picked, 0);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                      QPoint(t->columnViewportPosition(1) + 5, t->rowViewportPosition(picked) + 5));
    ASSERT_EQ(t->selectionModel()->selectedRows().size(), 1);
    const QString line = m->index(picked, 0).data().toString();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    const int scrolled = bar->value();
    ASSERT_LT(t->rowViewportPosition(picked), 0) << "the picked line is still in view";
    const auto rows_shown = [m] {
        QStringList rows;
        for (int r = 0; r < m->rowCount(); ++r) rows << m->index(r, 0).data().toString();
        return rows;
    };
    const QStringList order = rows_shown();
    const QString last_difference = m->index(m->rowCount() - 1, base_columns).data().toString();

    const auto expect_in_place = [&](const char* after) {
        QApplication::processEvents();
        EXPECT_EQ(bar->value(), scrolled) << after;
        const QModelIndexList selected = t->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1) << after;
        EXPECT_EQ(selected[0].row(), picked) << after;
        EXPECT_EQ(m->index(selected[0].row(), 0).data().toString(), line) << after;
        EXPECT_EQ(t->currentIndex().row(), picked) << after;
        EXPECT_EQ(rows_shown(), order) << after;
        EXPECT_EQ(m->columnCount(), base_columns + 2) << after;
        EXPECT_EQ(m->index(m->rowCount() - 1, base_columns).data().toString(), last_difference) << after;
    };
    choose_mode(1);
    ASSERT_EQ(geti(PANEL_PLOTMODE), 3);
    expect_in_place("another plot");
    choose_mode(0);
    expect_in_place("back to the first plot");
    type_iteration(2);
    expect_in_place("the same iteration again");

    // Another reference changes the differences: the table takes them.
    QSpinBox* spin = fit_views()->reference_spin();
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_Up);
    ASSERT_EQ(fit_views()->reference(), 2);
    EXPECT_EQ(m->index(0, base_columns).data().toString(), "0");
}

// Every row of a view's model, its first column (the lines table's line number), in the order shown.
QStringList first_column(const QAbstractItemModel* m) {
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r) rows << m->index(r, 0).data().toString();
    return rows;
}

// Compare mode is the hub's: its check box and spin box set it, and the lines table's differences
// follow it whatever the table is called, for a reference set in either place.
TEST_F(FitViewsTest, TheHubOwnsCompareModeAndTheLinesTableFollowsIt) {
    inspect::Comparison& comparison = hub()->comparison();
    QTableView* t = lines_table();
    // Nothing finds the table by its name.
    t->setObjectName("renamedLinesTable");
    struct Rename {
        QTableView* t;
        ~Rename() { t->setObjectName("linesTable"); }
    } restore{t};
    show_view("Lines");
    type_iteration(3);
    click_header(t, 0);
    if (t->horizontalHeader()->sortIndicatorOrder() != Qt::AscendingOrder) click_header(t, 0);
    QAbstractItemModel* m = t->model();
    ASSERT_EQ(first_column(m), (QStringList{"1", "2", "3", "4", "5", "6"}));
    QSignalSpy changes(&comparison, &inspect::Comparison::changed);

    QTest::mouseClick(fit_views()->compare_box(), Qt::LeftButton);
    EXPECT_TRUE(comparison.on());
    EXPECT_EQ(comparison.reference(), 1);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(comparison.matched(), store_table(2));
    EXPECT_EQ(comparison.matched_reference(), store_table(0));
    ASSERT_EQ(m->columnCount(), base_columns + 2);
    EXPECT_EQ(hub()->lines_columns().count(), steer_columns + 2);
    EXPECT_EQ(m->index(0, base_columns).data().toString(), "-0.49"); // 0.01 - 0.50

    // Stepped up in the spin box: the hub's reference, its pairing and the table's columns follow.
    QSpinBox* spin = fit_views()->reference_spin();
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(comparison.reference(), 2);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(comparison.matched_reference(), store_table(1));
    EXPECT_NE(
        m->headerData(base_columns, Qt::Horizontal, Qt::ToolTipRole).toString().indexOf("iteration 2's"), -1);
    EXPECT_EQ(m->index(0, base_columns).data().toString(), "-0.01");     // 0.01 - 0.02
    EXPECT_EQ(m->index(5, base_columns + 1).data().toString(), "-0.50"); // (0.00 - 0.01) / 0.02

    // Set in the hub: the spin box, the parameters and the lines table show it.
    comparison.set_reference(3);
    EXPECT_EQ(spin->value(), 3);
    EXPECT_EQ(fit_views()->params()->table()->model()->headerData(ColReference, Qt::Horizontal).toString(),
              "Iteration 3");
    EXPECT_NE(
        m->headerData(base_columns + 1, Qt::Horizontal, Qt::ToolTipRole).toString().indexOf("iteration 3"),
        -1);
    EXPECT_EQ(m->index(0, base_columns).data().toString(), "0");
    comparison.set_reference(9); // held to the listing's iterations
    EXPECT_EQ(comparison.reference(), 3);

    // Switched off in the hub: the check box and the table follow.
    comparison.set_on(false);
    EXPECT_FALSE(fit_views()->compare_box()->isChecked());
    EXPECT_FALSE(spin->isEnabled());
    EXPECT_EQ(m->columnCount(), base_columns);
    EXPECT_EQ(hub()->lines_columns().count(), steer_columns);
    EXPECT_TRUE(comparison.row_match().ref_row.empty());
}

// The iteration every view shows is the one the last redraw drew, also when it had no table to draw,
// and not what the Iteration control holds before a redraw.
TEST_F(FitViewsTest, TheShownIterationIsTheOneTheRedrawDrew) {
    type_iteration(2);
    EXPECT_EQ(hub()->iteration(), 2);
    EXPECT_EQ(drawn.iteration, 1);
    EXPECT_EQ(hub()->table(), store_table(1));
    EXPECT_EQ(fit_views()->params()->model()->iteration(), 2);
    EXPECT_EQ(fit_views()->convergence()->selected(), 2);

    // The control written but not committed (no redraw came): compare mode compares what the graph shows,
    // until the redraw.
    SetCtrlVal(panelhandle, PANEL_ITERATION, 3);
    QTest::mouseClick(fit_views()->compare_box(), Qt::LeftButton);
    EXPECT_EQ(hub()->iteration(), 2);
    EXPECT_EQ(fit_views()->params()->model()->iteration(), 2);
    EXPECT_EQ(fit_views()->convergence()->selected(), 2);
    EXPECT_EQ(hub()->comparison().matched(), store_table(1));
    EXPECT_NE(fit_views()->compare_note()->text().indexOf("iterations 2 and 1"), -1)
        << fit_views()->compare_note()->text().toStdString();
    type_iteration(3);
    EXPECT_EQ(hub()->iteration(), 3);
    EXPECT_EQ(fit_views()->params()->model()->iteration(), 3);
    EXPECT_EQ(hub()->comparison().matched(), store_table(2));
    QTest::mouseClick(fit_views()->compare_box(), Qt::LeftButton);

    // An iteration without a line table is still the one shown: its parameters, its point on the
    // convergence plot.
    install(fixture_store({make_table(3, six_lines(1)), make_table(3, {}), make_table(3, six_lines(3))},
                          three_iterations()));
    type_iteration(2);
    EXPECT_EQ(drawn.iteration, -1);
    EXPECT_EQ(hub()->table(), nullptr);
    EXPECT_EQ(hub()->iteration(), 2);
    EXPECT_EQ(fit_views()->params()->model()->iteration(), 2);
    EXPECT_EQ(fit_views()->convergence()->selected(), 2);
}

// The hub tells of the listing: its path, its load, and whether a refresh came with a new one.
TEST_F(FitViewsTest, TheHubSaysWhichListingIsShown) {
    const unsigned long long load = hub()->listing_load();
    EXPECT_EQ(load, drawn.loads);
    EXPECT_TRUE(hub()->listing_changed());
    type_iteration(2);
    EXPECT_FALSE(hub()->listing_changed());
    EXPECT_EQ(hub()->listing_load(), load);
    QSignalSpy refreshes(hub(), &inspect::Hub::refreshed);
    install(asym_store());
    ASSERT_EQ(refreshes.count(), 1);
    EXPECT_TRUE(refreshes.at(0).at(0).toBool());
    EXPECT_TRUE(hub()->listing_changed());
    EXPECT_EQ(hub()->listing_load(), load + 1);
    EXPECT_EQ(hub()->listing_path(), std::string(fitpath));
}

// A lines table made after the others shows at once what the hub holds (table, added columns,
// selection) and follows it, having found nothing by name; a view's columns go when the view does.
TEST_F(FitViewsTest, AViewAddedLaterTakesTheHubsState) {
    type_iteration(3);
    QTest::mouseClick(fit_views()->compare_box(), Qt::LeftButton);
    hub()->select(4);
    std::unique_ptr<QWidget> later(inspect::make_lines_view(*hub()));
    later->resize(900, 300);
    later->show();
    auto* t = later->findChild<QTableView*>();
    ASSERT_NE(t, nullptr);
    QAbstractItemModel* m = t->model();
    ASSERT_EQ(m->rowCount(), 6);
    ASSERT_EQ(m->columnCount(), base_columns + 2);
    EXPECT_EQ(m->headerData(base_columns, Qt::Horizontal).toString(), "\u0394 residual (MHz)");
    ASSERT_TRUE(t->currentIndex().isValid());
    EXPECT_EQ(m->index(t->currentIndex().row(), 0).data().toString(), "5");
    EXPECT_EQ(m->index(t->currentIndex().row(), base_columns).data().toString(), "0.02"); // -0.03 + 0.05

    // Another view adds a column through the hub; both tables show it, sort by it, and lose it with it.
    auto other = std::make_unique<QObject>();
    hub()->lines_columns().set(other.get(), {{"Twice the line", "A column of another view",
                                              [](int line) { return 2.0 * (line + 1); }, 0}});
    ASSERT_EQ(m->columnCount(), base_columns + 3);
    EXPECT_EQ(m->headerData(base_columns + 2, Qt::Horizontal).toString(), "Twice the line");
    EXPECT_EQ(lines_table()->model()->columnCount(), base_columns + 3);
    click_header(t, base_columns + 2);
    if (t->horizontalHeader()->sortIndicatorOrder() != Qt::DescendingOrder) click_header(t, base_columns + 2);
    EXPECT_EQ(first_column(m), (QStringList{"6", "5", "4", "3", "2", "1"}));
    EXPECT_EQ(m->index(0, base_columns + 2).data().toString(), "12");
    other.reset();
    EXPECT_EQ(m->columnCount(), base_columns + 2);
    EXPECT_EQ(lines_table()->model()->columnCount(), base_columns + 2);
    // The sort by the column that went away returns to the table's own, worst residual / uncertainty first.
    EXPECT_EQ(t->horizontalHeader()->sortIndicatorSection(), static_cast<int>(LineColumn::ratio));
    EXPECT_EQ(first_column(m).front(), "5"); // -0.03 / 0.05

    // The selection and compare mode reach it as they reach the docked table.
    hub()->select(0);
    EXPECT_EQ(m->index(t->currentIndex().row(), 0).data().toString(), "1");
    QTest::mouseClick(fit_views()->compare_box(), Qt::LeftButton);
    EXPECT_EQ(m->columnCount(), base_columns);
}
// What the heat map reads out over cell (1, 0) of each real listing: its first two parameters and their
// correlation as the listing's matrix writes it ("1  2  0.708367"), to four decimals.
const std::map<std::string, std::string> first_pair_readout = {
    {"asym.fit", "A \u2013 B: r = 0.7084"},
    {"prolate.fit", "A-B \u2013 B: r = 0.0000"},
    {"finfit.fit", "A \u2013 B: r = \u22120.8085"},
    {"ch3oh.fit", "E(0) \u2013 E(1): r = 0.0099"},
    {"ch3cn.fit", "A-B \u2013 B: r = 0.0000"},
    {"o2.fit", "E(0) \u2013 B: r = \u22120.6508"},
    {"csf.fit", "B \u2013 1.5eQq: r = 0.0000"},
    {"generated/ir.fit", "E(v=1) \u2013 #2 A (10000): r = \u22120.0021"},
    {"generated/blend.fit", "A \u2013 B: r = 0.3306"},
    {"generated/manyqn.fit", "E(v=1) \u2013 #2 A (10000): r = 0.0000"},
    {"generated/zeroiter.fit", "A \u2013 B: r = 0.3306"},
};

// The real listings, loaded through the Load button: every view follows each of them.
class RealListings : public ::testing::TestWithParam<corpus::Listing> {};

TEST_P(RealListings, EveryViewFollowsTheListing) {
    const std::filesystem::path path = corpus::corpus_dir() / GetParam().file;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is absent";
    seam::reset();
    start_settings.restore();
    seam::captureMessages(true);
    if (fit_views()->compare_box()->isChecked())
        QTest::mouseClick(fit_views()->compare_box(), Qt::LeftButton);
    SetCtrlVal(panelhandle, PANEL_NQN, GetParam().dqn);
    seam::queueFileAnswer(VAL_EXISTING_FILE_SELECTED, path.string());
    QTest::mouseClick(widget<QPushButton>(PANEL_LOAD), Qt::LeftButton);
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    ASSERT_GT(nblocks, 0);

    const ParamsModel* params = fit_views()->params()->model();
    ConvergenceView* conv = fit_views()->convergence();
    for (int k : {1, nblocks}) {
        type_iteration(k);
        ASSERT_EQ(geti(PANEL_ITERATION), k);
        const IterationInfo& it = iterations[static_cast<std::size_t>(k - 1)];
        ASSERT_EQ(params->rowCount(), static_cast<int>(it.params.size())) << "iteration " << k;
        if (!it.params.empty()) {
            EXPECT_EQ(params->param(0).written, it.params[0].written);
            EXPECT_EQ(params->param(params->rowCount() - 1).label, it.params.back().label);
        }
        EXPECT_EQ(conv->selected(), k);
    }
    int with_new = 0;
    for (int b = 0; b < nblocks; ++b)
        with_new += iterations[static_cast<std::size_t>(b)].new_rms_error.has_value();
    // A log axis leaves out figures of 0 or less; new RMS errors are positive in every listing here.
    EXPECT_EQ(conv->plot()->graph(1)->dataCount(), with_new);

    CorrelationView* corr = fit_views()->correlations();
    ASSERT_EQ(corr->has_matrix(), !correlations.empty());
    if (corr->has_matrix() && corr->matrix().n > 1) {
        show_view("Correlations");
        corr->plot()->replot();
        point_at_cell(corr, 1, 0);
        const auto readout = first_pair_readout.find(GetParam().file);
        ASSERT_NE(readout, first_pair_readout.end()) << "no readout written down for " << GetParam().file;
        EXPECT_EQ(corr->readout()->text().toStdString(), readout->second);
    } else if (!corr->has_matrix()) {
        // Shown here, not left shown by an earlier test.
        show_view("Correlations");
        EXPECT_TRUE(corr->empty_note()->isVisible());
    }

    // Compare the last iteration with the first: the lines table gains its differences.
    QTest::mouseClick(fit_views()->compare_box(), Qt::LeftButton);
    EXPECT_EQ(fit_views()->reference(), 1);
    const FitTable* last = store_table(nblocks - 1);
    if (last && store_table(0)) {
        EXPECT_EQ(lines_table()->model()->columnCount(), base_columns + 2);
        EXPECT_GT(fit_views()->row_match().matched, 0);
        EXPECT_FALSE(fit_views()->compare_note()->text().isEmpty());
    }
    QTest::mouseClick(fit_views()->compare_box(), Qt::LeftButton);
    EXPECT_EQ(lines_table()->model()->columnCount(), base_columns);
}

INSTANTIATE_TEST_SUITE_P(Corpus, RealListings, ::testing::ValuesIn(corpus::listings), [](const auto& info) {
    std::string name = info.param.file;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    app_register_callbacks();
    if (!start_headless_panel(argv, {}, VORL_UIR)) return 1;
    // The window's size before the views are placed: they take their share of it then.
    seam::panelWidget(panelhandle)->resize(1600, 1000);
    inspect_attach(panelhandle);
    QApplication::processEvents();
    start_settings = PanelSettings::take();
    return RUN_ALL_TESTS();
}

// The reference's points count in autoscale, through the range controls too, and the legend names it;
// without the comparison the axes and the legend are the redraw's again.
TEST_F(FitViewsTest, TheReferenceCountsInAutoscaleAndHasALegendEntry) {
    QCustomPlot* graph = seam::graph_plot(panelhandle, PANEL_GRAPH);
    auto* autoscale = widget<QCheckBox>(PANEL_AUTOSCALE);
    if (!autoscale->isChecked()) QTest::mouseClick(autoscale, Qt::LeftButton);
    ASSERT_TRUE(autoscale->isChecked());
    type_iteration(3);
    const QCPRange alone = graph->yAxis->range();
    EXPECT_FALSE(graph->legend->visible());

    QTest::mouseClick(fit_views()->compare_box(), Qt::LeftButton);
    const QCPGraph* ref = fit_views()->reference_plot();
    ASSERT_NE(ref, nullptr);
    bool found = false;
    const QCPRange refValues = ref->getValueRange(found), refKeys = ref->getKeyRange(found);
    ASSERT_TRUE(found);
    ASSERT_FALSE(alone.contains(refValues.upper)) << "the fixture's reference lies inside the shown range";
    const QCPRange y = graph->yAxis->range(), x = graph->xAxis->range();
    EXPECT_TRUE(y.contains(refValues.lower) && y.contains(refValues.upper))
        << y.lower << " " << y.upper << " ref " << refValues.lower << " " << refValues.upper << " alone "
        << alone.lower << " " << alone.upper;
    EXPECT_TRUE(x.contains(refKeys.lower) && x.contains(refKeys.upper));
    EXPECT_TRUE(y.contains(alone.lower + (alone.upper - alone.lower) * 0.03)); // the own points stay
    EXPECT_DOUBLE_EQ(getd(PANEL_YMAX), y.upper);
    EXPECT_DOUBLE_EQ(getd(PANEL_YMIN), y.lower);
    ASSERT_TRUE(graph->legend->visible());
    ASSERT_EQ(graph->legend->itemCount(), 1);
    auto* item = qobject_cast<QCPPlottableLegendItem*>(graph->legend->item(0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->plottable(), ref);
    EXPECT_EQ(ref->name(), "Iteration 1 (reference)");

    // Home autoscales with the reference counted.
    graph->setFocus();
    QTest::keyClick(graph, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(graph->yAxis->range().upper, y.upper);

    QTest::mouseClick(fit_views()->compare_box(), Qt::LeftButton);
    EXPECT_FALSE(graph->legend->visible());
    EXPECT_DOUBLE_EQ(graph->yAxis->range().upper, alone.upper);
    EXPECT_DOUBLE_EQ(graph->yAxis->range().lower, alone.lower);
}

TEST_F(FitViewsTest, ComparingAnIterationWithItselfSaysSo) {
    type_iteration(2);
    QTest::mouseClick(fit_views()->compare_box(), Qt::LeftButton);
    QSpinBox* spin = fit_views()->reference_spin();
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_Up);
    ASSERT_EQ(fit_views()->reference(), 2);
    EXPECT_TRUE(fit_views()->compare_note()->isVisibleTo(fit_views()->compare_box()->parentWidget()));
    EXPECT_NE(fit_views()->compare_note()->text().indexOf("Iteration 2 is compared with itself"), -1)
        << fit_views()->compare_note()->text().toStdString();
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(fit_views()->compare_note()->text().indexOf("itself"), -1);
    QTest::mouseClick(fit_views()->compare_box(), Qt::LeftButton);
}
