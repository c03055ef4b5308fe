// SPDX-License-Identifier: GPL-3.0-or-later
// The lines that steer the fit and the summary to publish, through the real window: the influence and
// robust-spread columns, the rings on the graph, the histogram, the LaTeX copies and the saved summary.
#include "inspect_env.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>

#include <cmath>
#include <filesystem>

#include "corpus.h"
#include "histogram.h"
#include "influence.h"
#include "latex.h"
#include "lines_order.h"
#include "seam.h"
#include "steer.h"
#include "table_text.h"

using namespace env;
using inspect::HistogramView;

namespace {

class Steer : public ::testing::Test {
  protected:
    void SetUp() override {
        start_views();
        inspect::set_statistics_source({});
    }
    void TearDown() override { inspect::set_statistics_source({}); }

    // Loads real listing `file` through the load button at iteration `k`; false when it is absent.
    bool open(const char* file, int k) {
        const std::filesystem::path path = corpus::corpus_dir() / file;
        if (!std::filesystem::exists(path)) return false;
        SetCtrlVal(panelhandle, PANEL_NQN, corpus::dqn_of(file));
        EXPECT_TRUE(load(path.string()));
        type_into(PANEL_ITERATION, std::to_string(k));
        EXPECT_EQ(hub().iteration(), k);
        return true;
    }
};

// The section of the lines table titled `title`, or -1.
int section(const QString& title) {
    for (int s = 0; s < model()->columnCount(); ++s)
        if (model()->headerData(s, Qt::Horizontal).toString() == title) return s;
    return -1;
}

HistogramView* histogram() {
    return dynamic_cast<HistogramView*>(top()->findChild<QWidget*>("histogramView"));
}

QMainWindow* area() {
    return host::view_area(panelhandle, PANEL_GRAPH);
}

void show_tab(const QString& title) {
    for (QTabBar* bar : area()->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == title && bar->isVisible()) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                QApplication::processEvents();
            }
}

QAction* action(const char* name) {
    return top()->findChild<QAction*>(name);
}

// fixtures/steer.fit, made-up lines whose second iteration has converged: line 2's influence is
// 0.041 / 0.05 = 0.82; the used ratios 0.08, -0.12, 0.06 (lines 3 and 4, one blend), -0.04, 1.9, -0.1,
// 0.09 have median 0.06 and absolute deviations of median 0.10, so the robust spread is 0.14826 and line
// 6 lies (1.9 - 0.06) / 0.14826 = 12.4 spreads out; line 7 is left out.
TEST_F(Steer, HandMadeListing) {
    SetCtrlVal(panelhandle, PANEL_NQN, 3);
    ASSERT_TRUE(load(FIXTURE_DIR "/steer.fit"));
    type_into(PANEL_ITERATION, "2");
    const FitTable& t = *hub().table();
    const int col = section("Influence");
    ASSERT_GE(col, 0);
    const auto at = [&](int line, int column) {
        return model()->index(model()->view_row_of(t.row_of_line(line)), column);
    };
    EXPECT_EQ(at(2, col).data().toString(), "0.820");
    EXPECT_EQ(at(2, col).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(200, 225, 255));
    EXPECT_NE(at(2, 0)
                  .data(Qt::ToolTipRole)
                  .toString()
                  .indexOf("Influence 0.820 (leverage 0.672): this line steers"),
              -1);
    EXPECT_FALSE(at(1, col).data(Qt::BackgroundRole).isValid());    // 0.42
    EXPECT_EQ(at(7, col).data(inspect::exact_role).toString(), ""); // left out

    auto* label = top()->findChild<QLabel*>("robustSpread");
    EXPECT_EQ(label->text(), "robust 0.1483");
    EXPECT_NE(label->toolTip().indexOf("1 line beyond 3 of it, 1 of them beyond 10"), -1)
        << label->toolTip().toStdString();
    const int robust = section("Res. \u00f7 robust");
    ASSERT_GE(robust, 0);
    EXPECT_EQ(at(6, robust).data().toString(), QString::number((1.9 - 0.06) / (1.4826 * 0.10), 'f', 1));
    // Line 6, beyond 10 spreads: its whole row is red, and it says why.
    for (int c : {0, 3, col})
        EXPECT_EQ(at(6, c).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 190, 180));
    EXPECT_NE(at(6, 3).data(Qt::ToolTipRole).toString().indexOf("Beyond 10 robust spreads"), -1);
    // Line 7, left out, has its own mark: no shade.
    EXPECT_FALSE(at(7, 0).data(Qt::BackgroundRole).isValid());

    // A red ring round line 6 on the graph.
    const QPoint c = pixel_of(t.row_of_line(6));
    const QImage image = plot()->toPixmap().toImage();
    bool red = false;
    for (const QPoint d : {QPoint(9, 0), QPoint(-9, 0), QPoint(0, 9), QPoint(0, -9)}) {
        const QColor k = image.pixelColor(c + d);
        red = red || (k.red() > 180 && k.green() < 60 && k.blue() < 60);
    }
    EXPECT_TRUE(red);

    // The histogram: seven observations, the blend once.
    HistogramView* h = histogram();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->histogram().observations, 7);
    EXPECT_DOUBLE_EQ(h->curve_sigma(), 0.35117);
    int both = -1;
    for (std::size_t k = 0; k < h->histogram().lines.size(); ++k)
        for (int line : h->histogram().lines[k])
            if (line == 3) both = static_cast<int>(k);
    ASSERT_GE(both, 0);
    EXPECT_NE(h->bin_text(both).indexOf("3, 4"), -1) << h->bin_text(both).toStdString();
    EXPECT_NE(h->influence_readout()->text().indexOf("Converged"), -1);

    // The parameters as LaTeX.
    QApplication::clipboard()->clear();
    action("copyParametersLatex")->trigger();
    EXPECT_EQ(
        QApplication::clipboard()->text().toStdString(),
        "\\begin{tabular}{lr@{}l}\n\\hline\nParameter & \\multicolumn{2}{c}{Value} \\\\\n\\hline\n"
        "A & $60778$ & $.5492(35)$ \\\\\nB & $10318$ & $.06977(122)$ \\\\\nC & $8799$ & $.69985(107)$ \\\\\n"
        "\\hline\n\\end{tabular}\n");

    // The first iteration gives no EST.ERR.
    type_into(PANEL_ITERATION, "1");
    EXPECT_EQ(section("Influence"), -1);
    EXPECT_GE(section("Est. err. \u00f7 unc."), 0);
    EXPECT_NE(h->influence_readout()->text().indexOf("after the first"), -1);
}

// A converged iteration: the column is the influence, the lines above 0.7 are flagged and say so in
// their tooltip, and it sorts by its size.
TEST_F(Steer, InfluenceColumnOfAConvergedIteration) {
    if (!open("generated/ir.fit", 3)) GTEST_SKIP() << "ir.fit is absent";
    const FitTable& t = *hub().table();
    const inspect::RatioSpread spread = inspect::ratio_spread(t);
    const int col = section("Influence");
    ASSERT_GE(col, 0);
    EXPECT_EQ(section("Est. err. \u00f7 unc."), -1);
    int flagged = 0;
    for (int r = 0; r < model()->rowCount(); ++r) {
        const int row = model()->line_at(r);
        const double v = inspect::influence(t, row);
        const QModelIndex cell = model()->index(r, col);
        if (std::isnan(v)) continue;
        EXPECT_NEAR(cell.data(inspect::exact_role).toString().toDouble(), v, 1e-12) << row;
        EXPECT_EQ(cell.data().toString(), QString::number(v, 'f', 3));
        const bool flag = v > inspect::influence_flag;
        // Its own blue on a flagged line's cell; a far line's row colour elsewhere.
        const QColor shade = cell.data(Qt::BackgroundRole).value<QBrush>().color();
        EXPECT_EQ(cell.data(Qt::BackgroundRole).isValid(), flag || inspect::outlier_level(t, row, spread) > 0)
            << row;
        EXPECT_EQ(shade == QColor(200, 225, 255), flag) << row;
        const QString tip = model()->index(r, 3).data(Qt::ToolTipRole).toString();
        EXPECT_NE(tip.indexOf(QString("Influence %1").arg(v, 0, 'f', 3)), -1) << tip.toStdString();
        EXPECT_EQ(tip.indexOf("steers the fit") != -1, flag) << tip.toStdString();
        flagged += flag;
    }
    // Line 24 by hand: 0.04649 / 0.05.
    EXPECT_GE(flagged, 1);
    const int row24 = t.row_of_line(24);
    EXPECT_EQ(model()->index(model()->view_row_of(row24), col).data().toString(), "0.930");
    // The graph's read-out says it too.
    const QString hovered = hover(pixel_of(row24));
    EXPECT_NE(hovered.indexOf("Influence 0.930 (leverage 0.865): this line steers the fit"), -1)
        << hovered.toStdString();
    hide_tooltip();
    // An infrared line, its figures in cm-1: 0.0000071 / 0.0002.
    EXPECT_NEAR(
        model()->index(model()->view_row_of(t.row_of_line(61)), col).data(inspect::exact_role).toDouble(),
        0.0000071 / 0.0002, 1e-12);

    // Sorted by a click, the largest first.
    QHeaderView* header = table()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, 5));
    if (header->sortIndicatorOrder() != Qt::DescendingOrder)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, 5));
    double most = 0;
    for (int i = 0; i < t.rows; ++i)
        if (const double v = inspect::influence(t, i); v > most) most = v;
    EXPECT_DOUBLE_EQ(inspect::influence(t, model()->line_at(0)), most);

    // The histogram's read-out says the iteration has converged, with the sum.
    EXPECT_NE(histogram()->influence_readout()->text().indexOf("Converged"), -1);
    EXPECT_NE(histogram()->influence_readout()->text().indexOf("16.000 for 16"), -1)
        << histogram()->influence_readout()->text().toStdString();
}

// Far from convergence the figure is not called a leverage, nothing is flagged and the tooltips keep
// quiet; the first iteration has none.
TEST_F(Steer, NotALeverageOutOfConvergence) {
    if (!open("asym.fit", 2)) GTEST_SKIP() << "asym.fit is absent";
    EXPECT_EQ(section("Influence"), -1);
    const int col = section("Est. err. \u00f7 unc.");
    ASSERT_GE(col, 0);
    EXPECT_NE(model()->headerData(col, Qt::Horizontal, Qt::ToolTipRole).toString().indexOf("not converged"),
              -1);
    for (int r = 0; r < model()->rowCount(); ++r) {
        EXPECT_EQ(model()->index(r, col).data(Qt::BackgroundRole).isValid(),
                  inspect::outlier_level(*hub().table(), model()->line_at(r),
                                         inspect::ratio_spread(*hub().table())) > 0);
        EXPECT_EQ(model()->index(r, 3).data(Qt::ToolTipRole).toString().indexOf("Influence"), -1);
    }
    EXPECT_NE(histogram()->influence_readout()->text().indexOf("Not converged"), -1);
    EXPECT_NE(histogram()->influence_readout()->text().indexOf("no leverages"), -1);

    type_into(PANEL_ITERATION, "3");
    EXPECT_GE(section("Influence"), 0);
    type_into(PANEL_ITERATION, "1");
    const int first = section("Est. err. \u00f7 unc.");
    ASSERT_GE(first, 0);
    EXPECT_NE(
        model()->headerData(first, Qt::Horizontal, Qt::ToolTipRole).toString().indexOf("after the first"),
        -1);
    EXPECT_TRUE(model()->index(0, first).data(inspect::exact_role).toString().isEmpty());
}

// The robust spread stands beside the RMS error; lines beyond 3 and 10 of it are highlighted in the
// table (the whole row) and ringed on the graph, and the check box takes the rings away.
TEST_F(Steer, RobustSpreadHighlightsFarLines) {
    if (!open("generated/blend.fit", 2)) GTEST_SKIP() << "blend.fit is absent";
    const FitTable& t = *hub().table();
    const inspect::RatioSpread s = inspect::ratio_spread(t);
    auto* label = top()->findChild<QLabel*>("robustSpread");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "robust " + QString::number(s.spread, 'f', 4));
    int far = 0;
    for (int r = 0; r < model()->rowCount(); ++r) {
        const int row = model()->line_at(r);
        const int level = inspect::outlier_level(t, row, s);
        far += level > 0;
        EXPECT_EQ(model()->index(r, 0).data(Qt::BackgroundRole).isValid(), level > 0) << row;
        if (level > 0) {
            EXPECT_NE(model()->index(r, 0).data(Qt::ToolTipRole).toString().indexOf("robust spreads"), -1);
        }
    }
    ASSERT_GT(far, 0);
    EXPECT_NE(label->toolTip().indexOf(QString("%1 lines beyond 3 of it").arg(far)), -1)
        << label->toolTip().toStdString();

    auto* box = top()->findChild<QCheckBox*>("markSpreadCheck");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isChecked());
    QCPAbstractPlottable* rings = nullptr;
    for (int i = 0; i < plot()->plottableCount(); ++i)
        if (plot()->plottable(i)->name() == "spreadRings") rings = plot()->plottable(i);
    ASSERT_NE(rings, nullptr);
    EXPECT_TRUE(rings->visible());
    // An orange ring round a line beyond 3 spreads, drawn on the graph.
    // The farthest of them, clear of the crowd of other lines' markers near zero.
    int far_row = -1;
    for (int i = 0; i < t.rows; ++i)
        if (inspect::outlier_level(t, i, s) > 0 &&
            (far_row < 0 || std::fabs(row_ratio(t, i)) > std::fabs(row_ratio(t, far_row))))
            far_row = i;
    ASSERT_GE(far_row, 0);
    {
        const QPoint c = pixel_of(far_row);
        const auto ring_near = [&] {
            const QImage image = plot()->toPixmap().toImage();
            for (const QPoint d : {QPoint(9, 0), QPoint(-9, 0), QPoint(0, 9), QPoint(0, -9)}) {
                const QColor k = image.pixelColor(c + d);
                if (k.red() > 180 && k.green() < 190 && k.blue() < 80) return true;
            }
            return false;
        };
        EXPECT_TRUE(ring_near());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        EXPECT_FALSE(rings->visible());
        EXPECT_FALSE(ring_near());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    EXPECT_TRUE(rings->visible());
}

// The histogram counts the shown iteration's observations; a bar's tooltip names its lines, and clicks
// select them one after another.
TEST_F(Steer, HistogramNamesAndSelectsTheLinesOfABar) {
    if (!open("generated/blend.fit", 2)) GTEST_SKIP() << "blend.fit is absent";
    show_tab("Histogram");
    HistogramView* h = histogram();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->isVisible());
    const inspect::RatioHistogram expected = inspect::ratio_histogram(*hub().table());
    EXPECT_EQ(h->histogram().counts, expected.counts);
    EXPECT_EQ(h->histogram().observations, 88);
    EXPECT_DOUBLE_EQ(h->curve_sigma(), 0.99787); // the iteration's old RMS error
    EXPECT_NE(h->readout()->text().indexOf("88 observations"), -1);
    h->plot()->replot();

    // The fullest bar.
    int k = 0;
    for (std::size_t j = 0; j < expected.counts.size(); ++j)
        if (expected.counts[j] > expected.counts[static_cast<std::size_t>(k)]) k = static_cast<int>(j);
    const std::vector<int>& lines = expected.lines[static_cast<std::size_t>(k)];
    ASSERT_GE(lines.size(), 2u);
    const QPoint p = h->pixel_of(k);
    EXPECT_EQ(h->bin_at(p), k);
    activate();
    hide_tooltip();
    QTest::mouseMove(h->plot(), QPoint(2, 2));
    QTest::mouseMove(h->plot(), p);
    ASSERT_TRUE(wait_until([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), h->bin_text(k));
    EXPECT_NE(QToolTip::text().indexOf(QString::number(lines[0]) + ", " + QString::number(lines[1])), -1)
        << QToolTip::text().toStdString();
    hide_tooltip();

    QTest::mouseClick(h->plot(), Qt::LeftButton, {}, p);
    EXPECT_EQ(hub().selected_line(), lines[0]);
    QTest::mouseClick(h->plot(), Qt::LeftButton, {}, p);
    EXPECT_EQ(hub().selected_line(), lines[1]);
    // Beside every bar: the selection stays.
    QTest::mouseClick(h->plot(), Qt::LeftButton, {}, QPoint(h->plot()->width() - 2, 2));
    EXPECT_EQ(hub().selected_line(), lines[1]);
    hub().select(-1);

    // Another iteration, another histogram.
    type_into(PANEL_ITERATION, "1");
    EXPECT_EQ(h->histogram().counts, inspect::ratio_histogram(*hub().table()).counts);
    EXPECT_DOUBLE_EQ(h->curve_sigma(), 1.76671);
}

// Copy parameters as LaTeX from the parameters' context menu and the Edit menu; Copy statistics as
// LaTeX waits for a source of statistics.
TEST_F(Steer, LatexCopies) {
    if (!open("asym.fit", 3)) GTEST_SKIP() << "asym.fit is absent";
    QAction* params = action("copyParametersLatex");
    QAction* stats = action("copyStatisticsLatex");
    ASSERT_NE(params, nullptr);
    ASSERT_NE(stats, nullptr);
    auto* table = top()->findChild<QTableView*>("parametersTable");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_TRUE(table->actions().contains(params));
    QMenu* edit = nullptr;
    for (QAction* a : top()->findChild<QMenuBar*>("menuBar")->actions())
        if (a->menu() && a->text() == "&Edit") edit = a->menu();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->actions().contains(params));
    EXPECT_TRUE(edit->actions().contains(stats));

    QApplication::clipboard()->clear();
    params->trigger();
    const std::string copied = QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(copied, inspect::latex_tabular(inspect::parameter_table(iterations[2].params)));
    EXPECT_NE(copied.find("-DJ & $-6$ & $.60277(193)\\times10^{-3}$ \\\\"), std::string::npos) << copied;

    emit edit->aboutToShow();
    EXPECT_TRUE(params->isEnabled());
    EXPECT_FALSE(stats->isEnabled());
    inspect::set_statistics_source({[] {
        return inspect::TitledTable{"Statistics", {{"Group", "RMS"}, {{"K=0", "0.25"}, {"K=1", "1.5"}}}};
    }});
    emit edit->aboutToShow();
    EXPECT_TRUE(stats->isEnabled());
    QApplication::clipboard()->clear();
    stats->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "\\begin{tabular}{lr@{}l}\n\\hline\nGroup & \\multicolumn{2}{c}{RMS} \\\\\n\\hline\n"
              "K=0 & $0$ & $.25$ \\\\\nK=1 & $1$ & $.5$ \\\\\n\\hline\n\\end{tabular}\n");
}

// Save fit summary… writes the shown iteration's summary, with the statistics when there are some.
TEST_F(Steer, SaveFitSummary) {
    if (!open("generated/blend.fit", 2)) GTEST_SKIP() << "blend.fit is absent";
    inspect::set_statistics_source({[] {
        return inspect::TitledTable{"Statistics by K", {{"Group", "n"}, {{"K=1", "7"}}}};
    }});
    QAction* save = action("saveFitSummary");
    ASSERT_NE(save, nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath("blend-summary.html");
    seam::queueFileAnswer(VAL_NEW_FILE_SELECTED, path.toStdString());
    save->trigger();
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string html = f.readAll().toStdString();
    EXPECT_EQ(html, inspect::summary_html(hub()));
    EXPECT_NE(html.find("<td>Iteration shown</td><td>2</td>"), std::string::npos);
    EXPECT_NE(html.find("<h2>Statistics by K</h2>"), std::string::npos);
    EXPECT_NE(html.find("BLENDS+EXCLUDED"), std::string::npos); // the title line
    EXPECT_NE(html.find("<svg "), std::string::npos);

    // A folder that is not there: the message names the file.
    const QString bad = dir.filePath("missing/x.html");
    seam::queueFileAnswer(VAL_NEW_FILE_SELECTED, bad.toStdString());
    save->trigger();
    ASSERT_EQ(seam::messages().size(), 1u);
    EXPECT_NE(seam::messages().back().text.find("missing/x.html"), std::string::npos);
}

} // namespace
