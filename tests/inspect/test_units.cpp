// SPDX-License-Identifier: GPL-3.0-or-later
// Figures as a fitter reads them, through the real window: residual over the size of the uncertainty,
// the unit of every figure, the marks of infrared lines, copies in the shortest digits, columns lined
// up on the point, parameters told apart by name, and a status line a screen reader can read.
#include "inspect_env.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QSpinBox>

#include <cmath>

#include "correlations.h"
#include "infrared.h"
#include "params_view.h"
#include "seam.h"

using inspect::CorrelationView;
using inspect::InfraredLayer;
using inspect::line_column_count;
using inspect::LineColumn;
using inspect::ParamsModel;
using inspect::ParamsView;

using namespace env;

namespace {

const char* const wavenumber = "cm\u207B\u00B9";

InfraredLayer* infrared_layer() {
    for (int i = 0; i < plot()->plottableCount(); ++i)
        if (auto* l = dynamic_cast<InfraredLayer*>(plot()->plottable(i))) return l;
    return nullptr;
}

QSpinBox* infrared_out() {
    return top()->findChild<QSpinBox*>("infraredOut");
}

QCheckBox* infrared_box() {
    return top()->findChild<QCheckBox*>("markInfraredCheck");
}

// A click on the box itself (the row is wider than the box and its text).
void click_box() {
    QTest::mouseClick(infrared_box(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, infrared_box()->height() / 2));
}

// The view row of row index `line`'s cell in `column`, as shown.
QString shown(int line, LineColumn column) {
    return model()->index(model()->view_row_of(line), static_cast<int>(column)).data().toString();
}

QString tip(int line, LineColumn column) {
    return model()
        ->index(model()->view_row_of(line), static_cast<int>(column))
        .data(Qt::ToolTipRole)
        .toString();
}

class Units : public ::testing::Test {
  protected:
    void SetUp() override {
        start_views();
        if (!infrared_box()->isChecked()) click_box();
        ASSERT_TRUE(load(FIXTURE_DIR "/infrared.fit"));
        hub().select(-1);
        choose_mode(0);
    }
};

// fixtures/infrared.fit: row index 0 and 3 microwave, 1 and 2 infrared (uncertainty -0.0005 and -0.001);
// residuals +0.05, +0.99063, -0.003, -0.2.
TEST_F(Units, ResidualOverUncertaintyDividesByItsSize) {
    ASSERT_EQ(model()->rowCount(), 4);
    // 0.99063 / 0.0005 = 1981.26: an infrared line with a positive residual has a positive ratio.
    EXPECT_EQ(shown(1, LineColumn::ratio).toStdString(), "1981.26");
    EXPECT_EQ(shown(2, LineColumn::ratio).toStdString(), "-3.00");
    EXPECT_EQ(shown(0, LineColumn::ratio).toStdString(), "1.00");
    EXPECT_EQ(shown(3, LineColumn::ratio).toStdString(), "-4.00");
    // Worst first, by size.
    EXPECT_EQ(table_rows(), (std::vector<int>{2, 4, 3, 1}));
    // The hover read-out says the same, as the table writes it.
    const QString hovered = hover(pixel_of(1));
    EXPECT_TRUE(hovered.contains("&nbsp;1981.26<")) << hovered.toStdString();
    // And so does a copy, exactly.
    table()->setFocus();
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table()->visualRect(model()->index(model()->view_row_of(1), 1)).center());
    QApplication::clipboard()->clear();
    QTest::keyClick(table(), Qt::Key_C, Qt::ControlModifier);
    const QStringList copied = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(copied.size(), 2);
    const QStringList fields = copied[1].split('\t');
    ASSERT_GT(fields.size(), static_cast<int>(LineColumn::ratio));
    EXPECT_DOUBLE_EQ(fields[static_cast<int>(LineColumn::ratio)].toDouble(), 0.99063 / 0.0005);
}

TEST_F(Units, HeadersCellsAndTheGraphNameTheUnits) {
    const QAbstractItemModel* m = model();
    const struct {
        LineColumn column;
        const char* title;
    } headers[] = {// Both kinds in one table: the header says the infrared rows' unit too.
                   {LineColumn::measured, "Measured\n(MHz; IR cm\u207B\u00B9)"},
                   {LineColumn::calculated, "Calculated\n(MHz; IR cm\u207B\u00B9)"},
                   {LineColumn::residual, "Residual\n(MHz; IR cm\u207B\u00B9)"},
                   {LineColumn::uncertainty, "Uncertainty\n(MHz; IR cm\u207B\u00B9)"},
                   {LineColumn::est_err, "Est. error\n(MHz; IR cm\u207B\u00B9)"},
                   {LineColumn::ratio, "Residual\n\u00f7 unc."},
                   {LineColumn::weight, "Blend weight"}};
    for (const auto& h : headers) {
        const int c = static_cast<int>(h.column);
        EXPECT_EQ(m->headerData(c, Qt::Horizontal).toString().toStdString(), h.title);
        // Both kinds in one table: the header's tooltip names the infrared lines' unit.
        if (h.column != LineColumn::ratio && h.column != LineColumn::weight) {
            EXPECT_TRUE(m->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString().contains(wavenumber))
                << h.title;
        }
    }
    // A row says its unit in the tooltip of each of its cells.
    EXPECT_TRUE(tip(1, LineColumn::measured).contains(QString("1060.33486 ") + wavenumber))
        << tip(1, LineColumn::measured).toStdString();
    EXPECT_TRUE(tip(1, LineColumn::upper).contains(wavenumber));
    EXPECT_FALSE(tip(1, LineColumn::upper).contains("MHz"));
    EXPECT_TRUE(tip(0, LineColumn::residual).contains("0.05000 MHz"))
        << tip(0, LineColumn::residual).toStdString();
    EXPECT_FALSE(tip(0, LineColumn::used).contains(wavenumber));

    // The graph's tooltip and its axis titles.
    const QString ir = hover(pixel_of(2));
    EXPECT_TRUE(ir.contains(QString("-0.00100&nbsp;") + wavenumber + "<")) << ir.toStdString();
    const QString mw = hover(pixel_of(3));
    EXPECT_TRUE(mw.contains("88001.50000&nbsp;MHz<")) << mw.toStdString();
    const std::string both = std::string("(MHz; infrared lines in ") + wavenumber + ")";
    EXPECT_EQ(plot()->xAxis->label().toStdString(), "Measured frequency " + both);
    EXPECT_EQ(plot()->yAxis->label().toStdString(), "Residual (obs - calc) " + both);
    // Against a quantum number only the residual has a unit; the map's axes have none.
    choose_mode(3);
    EXPECT_EQ(plot()->xAxis->label().toStdString(), "Upper-state quantum number at position 0");
    EXPECT_EQ(plot()->yAxis->label().toStdString(), "Residual (obs - calc) " + both);
    choose_mode(5);
    EXPECT_EQ(plot()->xAxis->label().toStdString(), "Upper-state quantum number at position 0 (A)");
    EXPECT_EQ(plot()->yAxis->label().toStdString(), "Upper-state quantum number at position 1 (B)");

    // Microwave lines alone: MHz, and nothing about cm⁻¹.
    install(one_iteration({{{1, 0, 1}, {0, 0, 0}, 8000.5, 8000.4, 0.1, 0.05}}));
    choose_mode(0);
    EXPECT_EQ(plot()->xAxis->label().toStdString(), "Measured frequency (MHz)");
    EXPECT_EQ(plot()->yAxis->label().toStdString(), "Residual (obs - calc) (MHz)");
    EXPECT_FALSE(model()->headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString().contains(wavenumber));
    // Infrared lines alone: cm⁻¹ in the headers too.
    install(one_iteration({{{1, 0, 1}, {0, 0, 0}, 1000.5, 1000.4, 0.1, -0.05}}));
    EXPECT_EQ(model()->headerData(3, Qt::Horizontal).toString().toStdString(),
              std::string("Measured\n(") + wavenumber + ")");
    EXPECT_EQ(plot()->xAxis->label().toStdString(), std::string("Measured frequency (") + wavenumber + ")");
}

TEST_F(Units, InfraredLinesAreMarkedInTheResidualPlotsOfAListingWithBoth) {
    InfraredLayer* layer = infrared_layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(infrared_out()->value(), 2);
    const auto marked_rows = [layer] {
        std::vector<int> rows;
        for (int k : layer->marked()) rows.push_back(drawn.items[static_cast<std::size_t>(k)].row);
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    EXPECT_EQ(marked_rows(), (std::vector<int>{1, 2}));
    choose_mode(4);
    EXPECT_EQ(marked_rows(), (std::vector<int>{1, 2}));
    // The map tells the kinds apart by colour already.
    choose_mode(5);
    EXPECT_TRUE(layer->marked().empty());
    choose_mode(0);
    // Its own check box hides and shows the marks, leaving the count.
    EXPECT_TRUE(infrared_box()->isEnabled());
    click_box();
    EXPECT_FALSE(layer->shown());
    EXPECT_EQ(infrared_out()->value(), 2);
    click_box();
    EXPECT_TRUE(layer->shown());
    // It reports no range: autoscale does not see it.
    bool found = true;
    layer->getKeyRange(found);
    EXPECT_FALSE(found);
    // One kind alone: nothing to tell apart.
    install(one_iteration({{{1, 0, 1}, {0, 0, 0}, 8000.5, 8000.4, 0.1, 0.05}}));
    EXPECT_EQ(infrared_out()->value(), 0);
    EXPECT_TRUE(layer->marked().empty());
    EXPECT_FALSE(infrared_box()->isEnabled());
}

// Copies and files give each double as the shortest text that reads back as it.
TEST_F(Units, CopiesAndCsvWriteTheShortestDigitsThatReadBack) {
    install(one_iteration({{{1, 0, 1}, {0, 0, 0}, 715392.98, 715392.93, 0.05, 0.05, 1e-300},
                           {{2, 0, 2}, {1, 0, 1}, 0.05, 0.1, -0.05, 0.1, 0.0001}}));
    table()->setFocus();
    table()->selectAll();
    QApplication::clipboard()->clear();
    QTest::keyClick(table(), Qt::Key_C, Qt::ControlModifier);
    const QStringList copied = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(copied.size(), 3);
    const int first = copied[1].startsWith("1\t") ? 1 : 2, second = 3 - first;
    EXPECT_EQ(copied[first].section('\t', 3).toStdString(),
              "715392.98\t715392.93\t0.05\t0.05\t1\t1e-300\t\tyes\t2e-299\t0.6744907594765952");
    EXPECT_EQ(copied[second].section('\t', 3).toStdString(),
              "0.05\t0.1\t-0.05\t0.1\t-0.5\t0.0001\t\tyes\t0.001\t-0.6744907594765952");

    // The parameters table's CSV, through the real view.
    ParamsView view;
    std::vector<IterationInfo> its(1);
    FitParam p;
    p.index = 1;
    p.code = 10000;
    p.label = "A";
    p.written = "0.05(1)";
    p.value = 0.05;
    p.error = 1e-300;
    p.change = 715392.98;
    its[0].params = {p};
    view.show_iteration(its, 1, 1, false);
    const QStringList csv = view.csv().split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(csv.size(), 2);
    EXPECT_TRUE(csv[1].contains(",0.05,1e-300,715392.98,")) << csv[1].toStdString();
}

// One column, one number of decimals: the most any of its figures has, so the points line up.
TEST_F(Units, TheFiguresOfAColumnLineUpOnThePoint) {
    // The listing's 715392.98000 beside 1060.33486: five decimals for both.
    EXPECT_EQ(shown(0, LineColumn::measured).toStdString(), "715392.98000");
    EXPECT_EQ(shown(1, LineColumn::measured).toStdString(), "1060.33486");
    EXPECT_EQ(shown(2, LineColumn::measured).toStdString(), "1250.67050");
    EXPECT_EQ(shown(3, LineColumn::measured).toStdString(), "88001.50000");
    EXPECT_EQ(shown(2, LineColumn::residual).toStdString(), "-0.00300");
    // The decimals the listing printed, though no figure needs them all: 0.05000, -0.00050.
    EXPECT_EQ(shown(0, LineColumn::uncertainty).toStdString(), "0.05000");
    EXPECT_EQ(shown(1, LineColumn::uncertainty).toStdString(), "-0.00050");
    EXPECT_EQ(shown(0, LineColumn::est_err).toStdString(), "0.00120");
    EXPECT_EQ(shown(1, LineColumn::est_err).toStdString(), "0.00000");
    for (int k = 0; k < 5; ++k) EXPECT_EQ(tables[0].decimals[k], 5) << k;
    EXPECT_EQ(tables[0].decimals[5], 0); // no blend, no weight
    // Copies stay exact, in the shortest digits.
    EXPECT_EQ(model()->cell_text(0, LineColumn::measured, true).toStdString(), "715392.98");
    for (int c = 0; c < line_column_count; ++c) {
        const auto column = static_cast<LineColumn>(c);
        if (column == LineColumn::upper || column == LineColumn::lower || column == LineColumn::used)
            continue;
        int decimals = -2;
        for (int line = 0; line < 4; ++line) {
            const QString text = shown(line, column);
            if (text.isEmpty()) continue;
            const int point = text.indexOf('.');
            const int d = point < 0 ? 0 : static_cast<int>(text.size()) - point - 1;
            if (decimals == -2) decimals = d;
            EXPECT_EQ(d, decimals) << model()->headerData(c, Qt::Horizontal).toString().toStdString() << ": "
                                   << text.toStdString();
            EXPECT_TRUE(model()->index(model()->view_row_of(line), c).data(Qt::TextAlignmentRole).toInt() &
                        Qt::AlignRight);
            // Nothing is cut: the column is wider than its text.
            EXPECT_GE(table()->columnWidth(c), table()->fontMetrics().horizontalAdvance(text))
                << text.toStdString();
        }
    }
}

// ir.fit names two parameters "A" (codes 10000 and 10011): they are told apart by number and code.
TEST_F(Units, ParametersOfOneLabelAreNamedByNumberAndCode) {
    std::vector<IterationInfo> its(1);
    const struct {
        int index;
        long long code;
        const char* label;
    } given[] = {{1, 11, "E(v=1)"}, {2, 10000, "A"}, {3, 10011, "A"}, {4, 20000, ""}};
    for (const auto& g : given) {
        FitParam p;
        p.index = g.index;
        p.code = g.code;
        p.label = g.label;
        p.written = "1.0(1)";
        p.value = 1;
        p.error = 0.1;
        its[0].params.push_back(p);
    }
    const char* const names[] = {"E(v=1)", "#2 A (10000)", "#3 A (10011)", "#4 (20000)"};
    ParamsView params;
    params.show_iteration(its, 1, 1, false);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(params.model()->index(r, ParamsModel::ColLabel).data().toString().toStdString(), names[r]);

    CorrelationView corr;
    corr.resize(760, 300);
    corr.show();
    const std::vector<FitCorrelation> triples = {{2, 3, -0.99}, {1, 4, 0.5}};
    corr.set_matrix(triples, its[0].params);
    ASSERT_EQ(corr.matrix().n, 4);
    for (int a = 0; a < 4; ++a) EXPECT_EQ(corr.matrix().labels[static_cast<std::size_t>(a)], names[a]);
    ASSERT_GE(corr.pairs()->rowCount(), 1);
    EXPECT_EQ(corr.pairs()->item(0, 0)->text().toStdString(), "#2 A (10000) \u2013 #3 A (10011)");
    // Shown whole, not cut short.
    QApplication::processEvents();
    const QTableWidgetItem* first = corr.pairs()->item(0, 0);
    EXPECT_GE(corr.pairs()->columnWidth(0), QFontMetrics(first->font()).horizontalAdvance(first->text()));
    corr.plot()->replot();
    const QString cell = corr.text_at(corr.pixel_of(2, 1));
    EXPECT_TRUE(cell.contains("#2 A (10000)") && cell.contains("#3 A (10011)")) << cell.toStdString();
}

// However many parameters, the heat map's labels keep a line of text apart.
TEST_F(Units, HeatMapLabelsNeverOverlap) {
    for (int n : {4, 16, 40, 120}) {
        SCOPED_TRACE(n);
        std::vector<FitParam> params;
        std::vector<FitCorrelation> triples;
        for (int i = 1; i <= n; ++i) {
            FitParam p;
            p.index = i;
            p.code = 1000 + i;
            p.label = "P" + std::to_string(i);
            params.push_back(p);
            if (i > 1) triples.push_back({i - 1, i, 0.5});
        }
        CorrelationView corr;
        corr.resize(760, 300);
        corr.show();
        corr.set_matrix(triples, params);
        corr.plot()->replot();
        for (QCPAxis* axis : {corr.plot()->xAxis, corr.plot()->yAxis}) {
            const QVector<double> ticks = axis->tickVector();
            ASSERT_FALSE(ticks.isEmpty());
            const double line = QFontMetricsF(axis->tickLabelFont()).height();
            for (int k = 1; k < ticks.size(); ++k)
                EXPECT_GE(std::fabs(axis->coordToPixel(ticks[k]) - axis->coordToPixel(ticks[k - 1])), line);
        }
    }
}

// A screen reader reads the status line's message, not a fixed word.
TEST_F(Units, TheStatusLineReadsAsItsMessage) {
    auto* status = qobject_cast<QLabel*>(host::control_widget(panelhandle, PANEL_STATUS));
    ASSERT_NE(status, nullptr);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(status);
    ASSERT_NE(access, nullptr);
    // After the load: the listing it names.
    EXPECT_FALSE(status->text().isEmpty());
    EXPECT_EQ(access->text(QAccessible::Name).toStdString(), status->text().toStdString());
    EXPECT_TRUE(access->text(QAccessible::Name).contains("infrared.fit"));
    // A reason the redraw gives.
    choose_mode(3);
    type_into(PANEL_NQN, "4");
    EXPECT_TRUE(status->text().contains("load it again"));
    EXPECT_EQ(access->text(QAccessible::Name).toStdString(), status->text().toStdString());
    type_into(PANEL_NQN, "3");
    EXPECT_EQ(access->text(QAccessible::Name).toStdString(), status->text().toStdString());
}

} // namespace
