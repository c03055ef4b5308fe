// SPDX-License-Identifier: GPL-3.0-or-later
// The views beside the panel driven as a user drives them: hover, select, the lines table, the marks
// of lines left out of the fit, zoom and pan, and what the window says it shows.
#include "inspect_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "corpus.h"
#include "seam.h"
#include "store_maker.h"

using inspect::LineColumn;

using namespace env;

namespace {

constexpr int row_of_table_column = 0;

QSpinBox* excluded_out() {
    return top()->findChild<QSpinBox*>("excludedOut");
}

// The window as the program starts, nothing loaded yet (taken before the first test, in any order).
TEST(Window, SaysFitlensAloneBeforeAnyLoad) {
    EXPECT_EQ(at_start.title, "fitlens");
    EXPECT_EQ(at_start.rows, 0);
}

class Inspect : public ::testing::Test {
  protected:
    void SetUp() override {
        start_views();
        auto* mark = top()->findChild<QCheckBox*>("markExcludedCheck");
        if (!mark->isChecked()) QTest::mouseClick(mark, Qt::LeftButton);
        install(six_lines());
        hub().select(-1);
        choose_mode(0);
    }
};

// A listing that does not end with its title line again is cut or still being written: the note of the
// listing says so, and a complete one's does not.
TEST_F(Inspect, StatusSaysAListingIsIncomplete) {
    const std::string cut = FIXTURE_DIR "/lines.fit";
    const std::string whole = testing::TempDir() + "/lines-complete-" + std::to_string(getpid()) + ".fit";
    {
        std::ifstream in(cut, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream out(whole, std::ios::binary);
        out << text << text.substr(0, text.find('\n') + 1);
    }
    ASSERT_TRUE(load(cut));
    choose_mode(3);
    choose_mode(0);
    std::string status = gets(PANEL_STATUS);
    EXPECT_NE(status.find("incomplete (cut, or still being written)"), std::string::npos) << status;
    ASSERT_TRUE(load(whole));
    choose_mode(3);
    choose_mode(0);
    status = gets(PANEL_STATUS);
    std::remove(whole.c_str());
    EXPECT_NE(status.find(whole), std::string::npos) << status;
    EXPECT_EQ(status.find("incomplete"), std::string::npos) << status;
}

TEST_F(Inspect, TitleAndStatusNameTheLoadedListing) {
    const std::string path = FIXTURE_DIR "/lines.fit";
    ASSERT_TRUE(load(path));
    EXPECT_EQ(top()->windowTitle().toStdString(), "lines.fit — fitlens");
    std::string status = gets(PANEL_STATUS);
    EXPECT_NE(status.find(path), std::string::npos) << status;
    EXPECT_NE(status.find("loaded"), std::string::npos) << status;

    // A reason the redraw gives goes first: the note of the listing gives way to it.
    choose_mode(3);
    type_into(PANEL_NQN, "4");
    status = gets(PANEL_STATUS);
    EXPECT_NE(status.find("load it again"), std::string::npos) << status;
    EXPECT_EQ(status.find(path), std::string::npos) << status;
    type_into(PANEL_NQN, "3");
    status = gets(PANEL_STATUS);
    EXPECT_NE(status.find(path), std::string::npos) << status;
    // Zooming applies the axes again, and the note stays.
    wheel(plot()->axisRect()->rect().center(), 120);
    status = gets(PANEL_STATUS);
    EXPECT_NE(status.find(path), std::string::npos) << status;
}

// A fit run on an empty line file: the redraw has no lines to draw and leaves the graph as it was, so
// the status line must not go on naming the listing before.
TEST_F(Inspect, AListingWithoutLinesAfterAnotherIsNamedInTheStatusLine) {
    const std::string before = FIXTURE_DIR "/lines.fit", none = FIXTURE_DIR "/no_lines.fit";
    // Once with the note of the listing before in the line, once with a reason its redraw gave.
    for (const char* reason_first : {"", "load it again"}) {
        ASSERT_TRUE(load(before));
        if (reason_first[0] != '\0') {
            choose_mode(3);
            type_into(PANEL_NQN, "4");
            const std::string status = gets(PANEL_STATUS);
            ASSERT_NE(status.find(reason_first), std::string::npos) << status;
        }
        ASSERT_TRUE(load(none));
        EXPECT_EQ(top()->windowTitle().toStdString(), "no_lines.fit — fitlens");
        const std::string s = gets(PANEL_STATUS);
        EXPECT_NE(s.find(none), std::string::npos) << s;
        EXPECT_EQ(s.find(before), std::string::npos) << s;
        EXPECT_NE(s.find("requests no lines"), std::string::npos) << s;
        // A zoom applies the axes again; the note stays the new listing's.
        wheel(plot()->axisRect()->rect().center(), 120);
        const std::string zoomed = gets(PANEL_STATUS);
        EXPECT_NE(zoomed.find(none), std::string::npos) << zoomed;
        SetCtrlVal(panelhandle, PANEL_NQN, 3);
    }
}

// On a 1366-pixel laptop screen the window is as wide as it can be: a listing of many lines must not
// make it wider than one of a few.
TEST_F(Inspect, ALongListingDoesNotWidenTheWindow) {
    // The layout takes new sizes at its next turn.
    const auto settle = [] {
        QTest::qWait(50);
        top()->layout()->activate();
    };
    settle();
    const int few = top()->minimumSizeHint().width();
    std::vector<Row> rows;
    for (int i = 0; i < 123456; ++i)
        rows.push_back({{i % 40, 1, 2}, {i % 40, 0, 3}, 1000.0 + i, 1000.0 + i, 0.01, 0.05});
    install(one_iteration(rows));
    ASSERT_EQ(model()->rowCount(), 123456);
    settle();
    EXPECT_LE(top()->minimumSizeHint().width(), few);
}

TEST_F(Inspect, TheFiguresUpToResidualOverUncertaintyShowWithoutScrolling) {
    // The window is narrower than on a 1366-pixel screen; the numbers are as wide as a millimetre-wave
    // listing writes them.
    std::vector<Row> rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back({{18, 3, 15}, {18, 2, 16}, 304247.1145 + i, 304157.98487 + i, -350.66472, 0.05});
    install(one_iteration(rows));
    QTest::qWait(50);
    ASSERT_TRUE(table()->isVisible());
    table()->horizontalScrollBar()->setValue(0);
    const int last = static_cast<int>(LineColumn::ratio);
    EXPECT_LE(table()->columnViewportPosition(last) + table()->columnWidth(last),
              table()->viewport()->width());
    // Each of those columns is wide enough for its text and its title.
    const QFontMetrics fm = table()->fontMetrics();
    for (int c = 0; c <= last; ++c) {
        const QString title = model()->headerData(c, Qt::Horizontal).toString();
        for (const QString& part : title.split('\n'))
            EXPECT_GE(table()->columnWidth(c), fm.horizontalAdvance(part)) << title.toStdString();
        EXPECT_GE(table()->columnWidth(c), fm.horizontalAdvance(model()->index(0, c).data().toString()))
            << title.toStdString();
    }
    // The order is as it was.
    EXPECT_EQ(model()->headerData(5, Qt::Horizontal).toString(), "Residual\n(MHz)");
    EXPECT_EQ(model()->headerData(last, Qt::Horizontal).toString(), "Residual\n\u00f7 unc.");
}

TEST_F(Inspect, ThePlotRingAndTheSizeReadOutsShowTheirWholeText) {
    // The window is narrower than on a 1366-pixel screen.
    QTest::qWait(50);
    auto* ring = control<QComboBox>(PANEL_PLOTMODE);
    ASSERT_TRUE(ring);
    QStyleOptionComboBox opt;
    opt.initFrom(ring);
    opt.editable = false;
    const QRect field =
        ring->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, ring);
    for (int i = 0; i < ring->count(); ++i)
        EXPECT_LE(ring->fontMetrics().horizontalAdvance(ring->itemText(i)), field.width())
            << ring->itemText(i).toStdString();
    for (int id : {PANEL_MW_RMS, PANEL_IR_RMS}) {
        auto* box = control<QAbstractSpinBox>(id);
        ASSERT_TRUE(box);
        SetCtrlVal(panelhandle, id, 81.03306162);
        auto* edit = box->findChild<QLineEdit*>();
        ASSERT_TRUE(edit);
        const QRect room = edit->contentsRect().marginsRemoved(edit->textMargins());
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()) + 4, room.width())
            << edit->text().toStdString();
    }
}

TEST_F(Inspect, TableOpensWorstFirstAndSortsByAnyColumn) {
    ASSERT_TRUE(load(FIXTURE_DIR "/lines.fit"));
    // A new listing opens on its last iteration: back to the first.
    auto* iteration = control<QSpinBox>(PANEL_ITERATION);
    iteration->setFocus();
    while (iteration->value() > 1) QTest::keyClick(iteration, Qt::Key_Down);
    // |residual / uncertainty| of iteration 1: 18, 6, 5, 2, 0.2, and row 6 without an uncertainty last.
    EXPECT_EQ(table_rows(), (std::vector<int>{2, 5, 4, 3, 1, 6}));
    EXPECT_EQ(table()->horizontalHeader()->sortIndicatorSection(), static_cast<int>(LineColumn::ratio));

    // Another iteration, another order: row 5's residual doubled.
    QTest::keyClick(iteration, Qt::Key_Up);
    EXPECT_EQ(table_rows(), (std::vector<int>{5, 2, 4, 3, 1, 6}));

    // A click on a header sorts by it, a second click reverses.
    QHeaderView* header = table()->horizontalHeader();
    const int measured = static_cast<int>(LineColumn::measured);
    const QPoint at(header->sectionViewportPosition(measured) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    const std::vector<int> ascending{4, 1, 2, 6, 5, 3};
    const std::vector<int> descending(ascending.rbegin(), ascending.rend());
    const std::vector<int> first = table_rows();
    EXPECT_TRUE(first == ascending || first == descending);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(table_rows(), first == ascending ? descending : ascending);

    const int upper = static_cast<int>(LineColumn::upper);
    table()->sortByColumn(upper, Qt::AscendingOrder);
    EXPECT_EQ(table_rows(), (std::vector<int>{6, 4, 3, 5, 1, 2}));
    table()->sortByColumn(static_cast<int>(LineColumn::ratio), Qt::DescendingOrder);
}

struct HoverCase {
    const char* name;
    int mode;
    int row;
    std::vector<std::string> shown;
    std::vector<std::string> absent;
};

class Hover : public Inspect, public ::testing::WithParamInterface<HoverCase> {};

TEST_P(Hover, NamesTheLineUnderTheMouse) {
    const HoverCase& c = GetParam();
    choose_mode(c.mode);
    const std::string tip = hover(pixel_of(c.row)).toStdString();
    ASSERT_FALSE(tip.empty()) << "no tooltip over row " << c.row;
    for (const std::string& part : c.shown)
        EXPECT_NE(tip.find(part), std::string::npos) << part << " in " << tip;
    for (const std::string& part : c.absent)
        EXPECT_EQ(tip.find(part), std::string::npos) << part << " in " << tip;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Hover,
    ::testing::Values(
        HoverCase{"blend_against_frequency",
                  0,
                  2,
                  {"Line 3", "7 2 6 ← 6 2 5", ">&nbsp;1012345.6780&nbsp;MHz<",
                   ">&nbsp;1012345.4780&nbsp;MHz<", ">&nbsp;0.200&nbsp;MHz<", ">&nbsp;0.100&nbsp;MHz<",
                   "Residual ÷ uncertainty", ">&nbsp;2.00<", ">&nbsp;0.0020&nbsp;MHz<",
                   "microwave line (MHz)",
                   "blend (weight 0.415, own calc 1012345.5780&nbsp;MHz, own residual 0.100&nbsp;MHz)"},
                  {"not used in the fit", "infrared"}},
        HoverCase{"left_out_of_the_fit",
                  0,
                  1,
                  {"Line 2", "14 2 12 ← 15 1 15", ">&nbsp;14587.8449&nbsp;MHz<",
                   ">&nbsp;14588.7449&nbsp;MHz<", ">&nbsp;-0.900&nbsp;MHz<", ">&nbsp;-18.00<",
                   ">&nbsp;0.0021&nbsp;MHz<", "microwave line", "not used in the fit"},
                  {"blend"}},
        HoverCase{"infrared_against_qn_a",
                  3,
                  3,
                  {"Line 4", "5 0 5 ← 4 0 4", ">&nbsp;-0.001&nbsp;cm\u207B\u00B9<", ">&nbsp;5.00<",
                   "infrared line (cm\u207B\u00B9)"},
                  {"blend", "not used"}},
        HoverCase{"against_qn_b",
                  4,
                  0,
                  {"Line 1", "12 2 10 ← 13 1 13", ">&nbsp;0.20<", ">&nbsp;0.0012&nbsp;MHz<"},
                  {"blend", "not used"}},
        HoverCase{"bubble_of_the_map",
                  5,
                  4,
                  {"Line 5", "9 1 8 ← 8 1 7", ">&nbsp;88001.5000&nbsp;MHz<", ">&nbsp;88001.2000&nbsp;MHz<",
                   ">&nbsp;0.300&nbsp;MHz<", ">&nbsp;6.00<"},
                  {"blend"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Inspect, ClickSelectsAndTheSelectionOutlivesRedrawsAndIterations) {
    QTest::mouseClick(plot(), Qt::LeftButton, Qt::NoModifier, pixel_of(4));
    EXPECT_EQ(hub().selected_row(), 4);
    ASSERT_GE(ring()->selected(), 0);
    EXPECT_EQ(drawn.items[static_cast<std::size_t>(ring()->selected())].row, 4);
    EXPECT_EQ(table()->currentIndex().data().toInt(), 5);

    // Iteration 2 draws the same row elsewhere; the ring follows the line, not the place.
    auto* iteration = control<QSpinBox>(PANEL_ITERATION);
    iteration->setFocus();
    QTest::keyClick(iteration, Qt::Key_Up);
    ASSERT_EQ(drawn.iteration, 1);
    EXPECT_EQ(hub().selected_row(), 4);
    ASSERT_GE(ring()->selected(), 0);
    const DrawnItem& ringed = drawn.items[static_cast<std::size_t>(ring()->selected())];
    EXPECT_EQ(ringed.row, 4);
    EXPECT_DOUBLE_EQ(ringed.y, 0.6);
    EXPECT_EQ(table()->currentIndex().data().toInt(), 5);

    // Another plot mode, and the map: still the same line.
    choose_mode(3);
    EXPECT_EQ(hub().selected_row(), 4);
    choose_mode(5);
    ASSERT_GE(ring()->selected(), 0);
    EXPECT_EQ(drawn.items[static_cast<std::size_t>(ring()->selected())].row, 4);

    // Escape clears it, everywhere.
    plot()->setFocus();
    QTest::keyClick(plot(), Qt::Key_Escape);
    EXPECT_EQ(hub().selected_row(), -1);
    EXPECT_EQ(ring()->selected(), -1);
    EXPECT_FALSE(table()->selectionModel()->hasSelection());

    // So does a click on empty graph.
    QTest::mouseClick(plot(), Qt::LeftButton, Qt::NoModifier, pixel_of(1));
    EXPECT_EQ(hub().selected_row(), 1);
    QTest::mouseClick(plot(), Qt::LeftButton, Qt::NoModifier,
                      plot()->axisRect()->rect().topLeft() + QPoint(3, 3));
    EXPECT_EQ(hub().selected_row(), -1);
}

TEST_F(Inspect, ALoadOfTheSameFileKeepsTheSelectionAnotherFileClearsIt) {
    ASSERT_TRUE(load(FIXTURE_DIR "/lines.fit"));
    QTest::mouseClick(plot(), Qt::LeftButton, Qt::NoModifier, pixel_of(4));
    ASSERT_EQ(hub().selected_row(), 4);
    // The same listing read again (after a new fit, say): row 5 is still the same line.
    ASSERT_TRUE(load(FIXTURE_DIR "/lines.fit"));
    EXPECT_EQ(hub().selected_row(), 4);
    EXPECT_EQ(table()->currentIndex().data().toInt(), 5);
    // Another listing's rows are other lines.
    ASSERT_TRUE(load(DISPLAY_FIXTURE_DIR "/two_iterations.fit"));
    EXPECT_EQ(hub().selected_row(), -1);
    EXPECT_FALSE(table()->selectionModel()->hasSelection());
}

TEST_F(Inspect, SecondClickOnOverlappingBubblesStepsThroughThem) {
    // Three lines with the same upper A and B: concentric bubbles of sizes 0.2, 0.5 and 0.35.
    std::vector<Row> rows = six_rows(1);
    rows.push_back({{4, 2, 3}, {4, 2, 2}, 5000.0, 4999.8, 0.2, 0.05});
    rows.push_back({{4, 2, 2}, {3, 1, 2}, 5100.0, 5099.5, 0.5, 0.05});
    rows.push_back({{4, 2, 1}, {5, 2, 4}, 5200.0, 5199.65, 0.35, 0.05});
    FitStore s = six_lines();
    s.nlines = 9;
    s.tables = {make_rows(rows)};
    s.nblocks = s.niter = 1;
    s.rms.resize(1);
    s.sigma.resize(1);
    install(std::move(s));
    choose_mode(5);
    const QPoint centre = pixel_of(6);
    EXPECT_NE(hover(centre).indexOf("2 more lines here"), -1);
    std::vector<int> picked;
    for (int k = 0; k < 4; ++k) {
        QTest::mouseClick(plot(), Qt::LeftButton, Qt::NoModifier, centre);
        picked.push_back(hub().selected_row());
    }
    // Smallest first, then outwards, then round again.
    EXPECT_EQ(picked, (std::vector<int>{6, 8, 7, 6}));

    // The bubbles are hollow: a click on the outer ring picks it, not the smaller ones inside.
    const DrawnItem& outer =
        drawn.items[static_cast<std::size_t>(std::find_if(drawn.items.begin(), drawn.items.end(),
                                                          [](const DrawnItem& it) { return it.row == 7; }) -
                                             drawn.items.begin())];
    const int ring = static_cast<int>(std::lround(plot()->xAxis->coordToPixel(outer.x + outer.d / 2)));
    hub().select(-1);
    QTest::mouseClick(plot(), Qt::LeftButton, Qt::NoModifier, QPoint(ring, centre.y()));
    EXPECT_EQ(hub().selected_row(), 7);
    // Halfway between the centre and the outline of row 2's wide bubble (diameter 0.9) is empty graph.
    const QPoint wide = pixel_of(1);
    const int half = static_cast<int>(std::lround((plot()->xAxis->coordToPixel(14 + 0.45) - wide.x()) / 2));
    ASSERT_GT(half, 8);
    QTest::mouseClick(plot(), Qt::LeftButton, Qt::NoModifier, wide + QPoint(half, 0));
    EXPECT_EQ(hub().selected_row(), -1);
    QTest::mouseClick(plot(), Qt::LeftButton, Qt::NoModifier, wide + QPoint(2 * half, 0));
    EXPECT_EQ(hub().selected_row(), 1);
}

TEST_F(Inspect, TableRowAndGraphPointAreOneSelection) {
    // A table row selects its line on the graph.
    const int view_row = model()->view_row_of(3);
    ASSERT_GE(view_row, 0);
    const QRect cell = table()->visualRect(model()->index(view_row, row_of_table_column));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(hub().selected_row(), 3);
    ASSERT_GE(ring()->selected(), 0);
    EXPECT_EQ(drawn.items[static_cast<std::size_t>(ring()->selected())].row, 3);

    // A point far down the table selects its row and brings it into view.
    FitStore s = make_store(2, 3000, {synthetic_table(3000)});
    install(std::move(s));
    choose_mode(0);
    const int target = model()->line_at(2500);
    QTest::mouseClick(plot(), Qt::LeftButton, Qt::NoModifier, pixel_of(target));
    ASSERT_EQ(hub().selected_row(), target);
    const QModelIndex index = table()->currentIndex();
    EXPECT_EQ(index.row(), 2500);
    EXPECT_TRUE(table()->viewport()->rect().intersects(table()->visualRect(index)));
    // The table's own rows are not excluded: a reader that left the flags empty marks nothing.
    EXPECT_EQ(excluded_out()->value(), 0);
    EXPECT_TRUE(marks()->excluded().empty());
}

TEST_F(Inspect, WhatTheReaderKeepsOfEachRowReachesTheViews) {
    // Through the real reader: row 2 follows NEXT LINE NOT USED IN FIT, row 3 is a blend at 1 THz.
    ASSERT_TRUE(load(FIXTURE_DIR "/lines.fit"));
    // What follows is iteration 1's; a new listing opens on its last.
    auto* iteration = control<QSpinBox>(PANEL_ITERATION);
    iteration->setFocus();
    while (iteration->value() > 1) QTest::keyClick(iteration, Qt::Key_Down);
    ASSERT_FALSE(tables[0].excluded.empty());
    EXPECT_EQ(excluded_out()->value(), 1);
    ASSERT_EQ(marks()->excluded().size(), 1u);
    EXPECT_EQ(drawn.items[static_cast<std::size_t>(marks()->excluded()[0])].row, 1);
    const std::string blend = hover(pixel_of(2)).toStdString();
    // With the decimals the listing printed, as the table shows them.
    EXPECT_NE(
        blend.find("blend (weight 0.4150, own calc 1012345.57800&nbsp;MHz, own residual 0.10000&nbsp;MHz)"),
        std::string::npos)
        << blend;
    EXPECT_NE(blend.find(">&nbsp;0.00200&nbsp;MHz<"), std::string::npos) << blend;
    const std::string left_out = hover(pixel_of(1)).toStdString();
    EXPECT_NE(left_out.find("not used in the fit"), std::string::npos) << left_out;
    const auto cell = [](int line, LineColumn c) {
        return model()
            ->index(model()->view_row_of(line), static_cast<int>(c))
            .data()
            .toString()
            .toStdString();
    };
    EXPECT_EQ(cell(1, LineColumn::used), "no");
    EXPECT_EQ(cell(2, LineColumn::weight), "0.4150");   // as the listing printed it
    EXPECT_EQ(cell(0, LineColumn::est_err), "0.00120"); // as the listing printed it
    EXPECT_EQ(cell(4, LineColumn::weight), "");
}

TEST_F(Inspect, AListingWithoutLinesEmptiesTheViews) {
    QTest::mouseClick(plot(), Qt::LeftButton, Qt::NoModifier, pixel_of(1));
    ASSERT_EQ(hub().selected_row(), 1);
    // The redraw has nothing to draw and keeps the graph; the views learn of the load all the same.
    FitStore empty;
    empty.dqn = 3;
    install(std::move(empty));
    EXPECT_EQ(hub().table(), nullptr);
    EXPECT_EQ(hub().selected_row(), -1);
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_EQ(excluded_out()->value(), 0);
    EXPECT_TRUE(marks()->excluded().empty());
    EXPECT_EQ(ring()->selected(), -1);
    QTest::mouseClick(plot(), Qt::LeftButton, Qt::NoModifier, plot()->axisRect()->rect().center());
    EXPECT_EQ(hub().selected_row(), -1);
}

TEST_F(Inspect, OnlyWhatTheMapDrawsMatchesTheMapsCounts) {
    choose_mode(5);
    type_into(PANEL_THRESHOLD, "0.1");
    // Sizes (normalise off): 0.01 and the infrared 0.005 lie below 0.1; 0.9, 0.2, 0.3 are held back;
    // the line without an uncertainty is neither.
    ASSERT_EQ(geti(PANEL_MW_SHOWN), 1);
    ASSERT_EQ(geti(PANEL_IR_SHOWN), 1);
    ASSERT_EQ(geti(PANEL_NOT_SHOWN), 3);
    int grey = 0;
    for (int r = 0; r < model()->rowCount(); ++r)
        grey += model()->index(r, 0).data(Qt::ForegroundRole).isValid();
    EXPECT_EQ(model()->rowCount(), 6);
    EXPECT_EQ(grey, geti(PANEL_NOT_SHOWN));

    QTest::mouseClick(top()->findChild<QCheckBox*>("onlyDrawnCheck"), Qt::LeftButton);
    EXPECT_EQ(model()->rowCount(), geti(PANEL_MW_SHOWN) + geti(PANEL_IR_SHOWN));
    EXPECT_EQ(table_rows(), (std::vector<int>{4, 1}));

    // The side flips: what was held back is drawn, and the filter follows.
    auto* side = control<QComboBox>(PANEL_SIDE);
    side->setFocus();
    QTest::keyClick(side, Qt::Key_Down);
    ASSERT_EQ(geti(PANEL_MW_SHOWN) + geti(PANEL_IR_SHOWN), 3);
    EXPECT_EQ(table_rows(), (std::vector<int>{2, 5, 3}));
    QTest::keyClick(side, Qt::Key_Up);

    // The residual plots draw every line.
    choose_mode(0);
    EXPECT_EQ(model()->rowCount(), 6);
}

TEST_F(Inspect, LinesLeftOutOfTheFitAreMarkedAndCounted) {
    EXPECT_EQ(excluded_out()->value(), 1);
    ASSERT_EQ(marks()->excluded().size(), 1u);
    EXPECT_EQ(drawn.items[static_cast<std::size_t>(marks()->excluded()[0])].row, 1);
    // The redraw's own read-outs stay what it writes for a plain plot.
    EXPECT_EQ(geti(PANEL_MW_SHOWN), 6);
    EXPECT_EQ(geti(PANEL_NOT_SHOWN), 0);
    EXPECT_EQ(geti(PANEL_IR_SHOWN), 0);

    // The grey cross reaches beyond the 5-pixel marker: look at a pixel on one of its arms.
    const auto arm = [](int row) {
        const QImage image = plot()->toPixmap().toImage();
        const QColor c = image.pixelColor(pixel_of(row) + QPoint(4, 4));
        return c.red() < 200 && std::abs(c.red() - c.blue()) < 30 && std::abs(c.red() - c.green()) < 30;
    };
    EXPECT_TRUE(arm(1));
    EXPECT_FALSE(arm(0));
    auto* mark = top()->findChild<QCheckBox*>("markExcludedCheck");
    QTest::mouseClick(mark, Qt::LeftButton);
    EXPECT_FALSE(marks()->excluded_shown());
    EXPECT_FALSE(arm(1));
    QTest::mouseClick(mark, Qt::LeftButton);
    EXPECT_TRUE(arm(1));

    // In the map the bubble gets the mark; in an iteration without exclusions nothing does.
    choose_mode(5);
    ASSERT_EQ(marks()->excluded().size(), 1u);
    EXPECT_EQ(drawn.items[static_cast<std::size_t>(marks()->excluded()[0])].row, 1);
    FitStore s = six_lines();
    s.tables[1].excluded.assign(6, 0);
    install(std::move(s));
    SetCtrlVal(panelhandle, PANEL_ITERATION, 2);
    redraw_after_load(panelhandle, PANEL_ITERATION, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(excluded_out()->value(), 0);
    EXPECT_TRUE(marks()->excluded().empty());
}

QCPRange axis(int which) {
    int mode = 0;
    double lo = 0, hi = 0;
    GetAxisScalingMode(panelhandle, PANEL_GRAPH, which, &mode, &lo, &hi);
    return {lo, hi};
}

void expect_panel_tells_the_axes(bool autoscaled) {
    EXPECT_EQ(geti(PANEL_AUTOSCALE), autoscaled ? 1 : 0);
    EXPECT_EQ(control<QCheckBox>(PANEL_AUTOSCALE)->isChecked(), autoscaled);
    EXPECT_DOUBLE_EQ(getd(PANEL_XMIN), axis(VAL_XAXIS).lower);
    EXPECT_DOUBLE_EQ(getd(PANEL_XMAX), axis(VAL_XAXIS).upper);
    EXPECT_DOUBLE_EQ(getd(PANEL_YMIN), axis(VAL_LEFT_YAXIS).lower);
    EXPECT_DOUBLE_EQ(getd(PANEL_YMAX), axis(VAL_LEFT_YAXIS).upper);
}

TEST_F(Inspect, WheelZoomsAboutTheCursorAndTheRangeControlsSaySo) {
    const QCPRange x0 = axis(VAL_XAXIS), y0 = axis(VAL_LEFT_YAXIS);
    const QPoint p = pixel_of(3);
    const double px = plot()->xAxis->pixelToCoord(p.x()), py = plot()->yAxis->pixelToCoord(p.y());
    wheel(p, 120);
    expect_panel_tells_the_axes(false);
    const QCPRange x1 = axis(VAL_XAXIS), y1 = axis(VAL_LEFT_YAXIS);
    EXPECT_NEAR(x1.size(), x0.size() * 0.85, x0.size() * 1e-9);
    EXPECT_NEAR(y1.size(), y0.size() * 0.85, y0.size() * 1e-9);
    // About the cursor: the point under it keeps its place within both ranges.
    EXPECT_NEAR((px - x1.lower) / x1.size(), (px - x0.lower) / x0.size(), 1e-9);
    EXPECT_NEAR((py - y1.lower) / y1.size(), (py - y0.lower) / y0.size(), 1e-9);
    wheel(p, -120);
    EXPECT_NEAR(axis(VAL_XAXIS).size(), x0.size(), x0.size() * 1e-9);

    // A later redraw applies the panel's settings: the zoomed ranges stay.
    wheel(p, 240);
    const QCPRange zoomed = axis(VAL_XAXIS);
    auto* iteration = control<QSpinBox>(PANEL_ITERATION);
    iteration->setFocus();
    QTest::keyClick(iteration, Qt::Key_Up);
    EXPECT_EQ(axis(VAL_XAXIS), zoomed);
    expect_panel_tells_the_axes(false);

    // Double-click gives autoscale back, ranges and all.
    double_click(plot(), p);
    expect_panel_tells_the_axes(true);
    const QCPRange back = axis(VAL_XAXIS);
    EXPECT_TRUE(back.contains(1250.6705) && back.contains(1012345.678));
    Change_X(panelhandle, PANEL_PLOTMODE, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(axis(VAL_XAXIS), back);
}

struct BandCase {
    const char* name;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
};

class RubberBand : public Inspect, public ::testing::WithParamInterface<BandCase> {};

TEST_P(RubberBand, ZoomsToTheRectangleAndHomeRestoresAutoscale) {
    const QRect r = plot()->axisRect()->rect();
    const QPoint a = r.topLeft() + QPoint(r.width() / 5, r.height() / 4);
    const QPoint b = r.topLeft() + QPoint(r.width() / 2, r.height() * 3 / 4);
    const QCPRange want_x(plot()->xAxis->pixelToCoord(a.x()), plot()->xAxis->pixelToCoord(b.x()));
    const QCPRange want_y(plot()->yAxis->pixelToCoord(b.y()), plot()->yAxis->pixelToCoord(a.y()));
    const auto modifiers = GetParam().modifiers;
    QTest::mousePress(plot(), GetParam().button, modifiers, a);
    QTest::mouseMove(plot(), (a + b) / 2);
    QTest::mouseMove(plot(), b);
    QTest::mouseRelease(plot(), GetParam().button, modifiers, b);
    expect_panel_tells_the_axes(false);
    EXPECT_NEAR(axis(VAL_XAXIS).lower, want_x.lower, want_x.size() * 1e-9);
    EXPECT_NEAR(axis(VAL_XAXIS).upper, want_x.upper, want_x.size() * 1e-9);
    EXPECT_NEAR(axis(VAL_LEFT_YAXIS).lower, want_y.lower, want_y.size() * 1e-9);
    EXPECT_NEAR(axis(VAL_LEFT_YAXIS).upper, want_y.upper, want_y.size() * 1e-9);
    // No selection came of it.
    EXPECT_EQ(hub().selected_row(), -1);

    plot()->setFocus();
    QTest::keyClick(plot(), Qt::Key_Home);
    expect_panel_tells_the_axes(true);
    EXPECT_TRUE(axis(VAL_XAXIS).contains(1012345.678));
}

INSTANTIATE_TEST_SUITE_P(Zoom, RubberBand,
                         ::testing::Values(BandCase{"ctrl_drag", Qt::LeftButton, Qt::ControlModifier},
                                           BandCase{"right_button", Qt::RightButton, Qt::NoModifier}),
                         [](const auto& info) { return std::string(info.param.name); });

// A left-button drag from a to b, past the drag distance at once, as a hand moves.
static void drag_across(QWidget* w, QPoint a, QPoint b) {
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, a);
    QTest::mouseMove(w, a + QPoint(-10, 5));
    QTest::mouseMove(w, b);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, b);
}

TEST_F(Inspect, DragPansAndKeepsTheSpan) {
    const QCPRange x0 = axis(VAL_XAXIS), y0 = axis(VAL_LEFT_YAXIS);
    const QRect r = plot()->axisRect()->rect();
    const QPoint a = r.center(), b = a + QPoint(-r.width() / 4, r.height() / 5);
    drag_across(plot(), a, b);
    expect_panel_tells_the_axes(false);
    EXPECT_NEAR(axis(VAL_XAXIS).size(), x0.size(), x0.size() * 1e-9);
    // Dragged to the left and down: the view moved right and up by a quarter and a fifth.
    EXPECT_NEAR(axis(VAL_XAXIS).lower - x0.lower, x0.size() * (r.width() / 4) / r.width(), x0.size() * 1e-9);
    EXPECT_NEAR(axis(VAL_LEFT_YAXIS).lower - y0.lower, y0.size() * (r.height() / 5) / r.height(),
                y0.size() * 1e-9);
    EXPECT_EQ(hub().selected_row(), -1);
}

// The graph's pieces stand alone: with any one of them gone (its event filter removed, and put back
// after the others'), the others still read out, select and pan.
TEST_F(Inspect, EachPieceOfTheGraphWorksWithoutTheOthers) {
    for (const char* gone : {"graphReadout", "graphSelection", "graphNavigation"}) {
        SCOPED_TRACE(gone);
        QObject* piece = hub().findChild<QObject*>(gone);
        ASSERT_NE(piece, nullptr);
        plot()->removeEventFilter(piece);
        const std::string name = gone;

        // Asked for at once, as Qt asks after its delay: without the read-out nothing answers, and
        // nothing is waited for.
        hide_tooltip();
        QHelpEvent ask(QEvent::ToolTip, pixel_of(2), plot()->mapToGlobal(pixel_of(2)));
        QApplication::sendEvent(plot(), &ask);
        const std::string tip = QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
        EXPECT_EQ(tip.find("Line 3") != std::string::npos, name != "graphReadout") << tip;

        hub().select(-1);
        QTest::mouseClick(plot(), Qt::LeftButton, Qt::NoModifier, pixel_of(4));
        EXPECT_EQ(hub().selected_row(), name != "graphSelection" ? 4 : -1);

        const int selected = hub().selected_row();
        const QCPRange x0 = axis(VAL_XAXIS);
        const QRect r = plot()->axisRect()->rect();
        const QPoint a = r.center(), b = a + QPoint(-r.width() / 4, r.height() / 5);
        drag_across(plot(), a, b);
        EXPECT_EQ(axis(VAL_XAXIS).lower != x0.lower, name != "graphNavigation");
        EXPECT_EQ(hub().selected_row(), selected) << "a drag selected";

        plot()->installEventFilter(piece);
        plot()->setFocus();
        QTest::keyClick(plot(), Qt::Key_Home);
        expect_panel_tells_the_axes(true);
    }
}

TEST_F(Inspect, CopyAndSaveTheTableAsText) {
    // The two worst lines, selected in the table.
    table()->setFocus();
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table()->visualRect(model()->index(0, 1)).center());
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      table()->visualRect(model()->index(1, 1)).center());
    QApplication::clipboard()->clear();
    QTest::keyClick(table(), Qt::Key_C, Qt::ControlModifier);
    const QStringList copied = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(copied.size(), 3) << QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(
        copied[0].toStdString(),
        "Line\tUpper\tLower\tMeasured (MHz)\tCalculated (MHz)\tResidual (MHz)\tUncertainty (MHz)\tResidual ÷ "
        "unc.\tEst. error (MHz)\tBlend weight\tUsed in fit\tEst. err. ÷ unc.\tRes. ÷ robust");
    // The added columns: EST.ERR. ÷ |unc.| of a used line, and (ratio − 3.5) ÷ (1.4826 × 2), the median and
    // the median absolute deviation of the used lines' ratios 1, 2, 5, 6.
    EXPECT_EQ(
        copied[1].toStdString(),
        "2\t14 2 12\t15 1 15\t14587.8449\t14588.7449\t-0.9\t0.05\t-18\t0.0021\t\tno\t\t-7.2507756643734");
    EXPECT_TRUE(copied[2].startsWith("5\t9 1 8\t8 1 7\t88001.5\t")) << copied[2].toStdString();

    // Save as CSV writes every row the table shows, in its order.
    QTemporaryDir dir;
    const QString path = dir.filePath("lines.csv");
    seam::queueFileAnswer(VAL_NEW_FILE_SELECTED, path.toStdString());
    QTest::mouseClick(top()->findChild<QPushButton*>("saveLinesButton"), Qt::LeftButton);
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(lines[0].startsWith("Line,Upper,Lower,Measured (MHz),"));
    EXPECT_EQ(lines[3].toStdString(),
              "4,5 0 5,4 0 4,1250.6705,1250.6655,0.005,-0.001,5,0,,yes,,0.5058680696074465");
    EXPECT_EQ(lines[4].toStdString(),
              "3,7 2 6,6 2 5,1012345.678,1012345.478,0.2,0.1,2,0.002,0.415,yes,0.02,-0.5058680696074465");
    EXPECT_EQ(lines[6].toStdString(), "6,3 1 2,2 1 1,23456.789,23456.789,0,0,,0,,yes,,");

    // A file that cannot be written says so, naming it.
    const QString bad = dir.filePath("missing/lines.csv");
    seam::queueFileAnswer(VAL_NEW_FILE_SELECTED, bad.toStdString());
    QTest::mouseClick(top()->findChild<QPushButton*>("saveLinesButton"), Qt::LeftButton);
    ASSERT_EQ(seam::messages().size(), 1u);
    EXPECT_NE(seam::messages()[0].text.find(bad.toStdString()), std::string::npos)
        << seam::messages()[0].text;
}

// The graph's read-out writes each number of a line as the lines table shows it: the same decimals in
// a column, the ratio with two.
TEST_F(Inspect, TheTooltipShowsEachNumberAsTheTableDoes) {
    struct Cell {
        int row;
        LineColumn column;
        const char* text; // in the table, and in the read-out between "&nbsp;" and the unit
        bool unit;
    };
    const Cell cells[] = {
        {2, LineColumn::measured, "1012345.6780", true}, {2, LineColumn::calculated, "1012345.4780", true},
        {2, LineColumn::residual, "0.200", true},        {2, LineColumn::uncertainty, "0.100", true},
        {2, LineColumn::ratio, "2.00", false},           {2, LineColumn::est_err, "0.0020", true},
        {1, LineColumn::residual, "-0.900", true},       {1, LineColumn::ratio, "-18.00", false},
        {4, LineColumn::measured, "88001.5000", true},   {4, LineColumn::ratio, "6.00", false},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(std::to_string(c.row) + " " + c.text);
        const QModelIndex at = model()->index(model()->view_row_of(c.row), static_cast<int>(c.column));
        EXPECT_EQ(at.data().toString().toStdString(), c.text);
        const std::string tip = hover(pixel_of(c.row)).toStdString();
        const std::string shown = std::string(">&nbsp;") + c.text + (c.unit ? "&nbsp;MHz<" : "<");
        EXPECT_NE(tip.find(shown), std::string::npos) << shown << " in " << tip;
    }
}

// Copy takes the selected rows, or every row when none is selected, after a header; numbers with every
// digit they hold.
TEST_F(Inspect, CopyTakesTheSelectedRowsOrEveryRow) {
    const std::string header =
        "Line\tUpper\tLower\tMeasured (MHz)\tCalculated (MHz)\tResidual (MHz)\t"
        "Uncertainty (MHz)\tResidual ÷ unc.\tEst. error (MHz)\tBlend weight\tUsed in fit\tEst. err. ÷ unc.\t"
        "Res. ÷ robust";
    auto* copy = top()->findChild<QPushButton*>("copyLinesButton");
    ASSERT_NE(copy, nullptr);
    table()->clearSelection();
    QApplication::clipboard()->clear();
    QTest::mouseClick(copy, Qt::LeftButton);
    QStringList copied = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(copied.size(), 7) << QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(copied[0].toStdString(), header);
    // Worst first, as the table shows them.
    EXPECT_EQ(
        copied[1].toStdString(),
        "2\t14 2 12\t15 1 15\t14587.8449\t14588.7449\t-0.9\t0.05\t-18\t0.0021\t\tno\t\t-7.2507756643734");
    EXPECT_EQ(copied[6].toStdString(), "6\t3 1 2\t2 1 1\t23456.789\t23456.789\t0\t0\t\t0\t\tyes\t\t");

    hub().select(2);
    QApplication::clipboard()->clear();
    QTest::mouseClick(copy, Qt::LeftButton);
    copied = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(copied.size(), 2);
    EXPECT_EQ(copied[0].toStdString(), header);
    EXPECT_EQ(copied[1].toStdString(),
              "3\t7 2 6\t6 2 "
              "5\t1012345.678\t1012345.478\t0.2\t0.1\t2\t0.002\t0.415\tyes\t0.02\t-0.5058680696074465");
}

struct SaveButton {
    const char* name;
    const char* what; // how the failure text starts
    bool asksSize;    // a size dialog follows the file dialog
};

class FailedSave : public Inspect, public ::testing::WithParamInterface<SaveButton> {};

// Every save of the window asks through the one dialog: a cancel writes nothing and says nothing; a
// dialog that fails, or a file that cannot be written, says the one failure text naming the file.
TEST_P(FailedSave, SaysTheOneFailureTextNamingTheFile) {
    const SaveButton& b = GetParam();
    auto* button = top()->findChild<QPushButton*>(b.name);
    ASSERT_NE(button, nullptr) << b.name;
    QTemporaryDir dir;
    const QString ext = b.asksSize ? ".png" : ".csv";
    const std::string missing = dir.filePath("missing/saved" + ext).toStdString();
    const std::string folder = dir.path().toStdString();
    struct Case {
        int answer;
        std::string path;
        std::string message; // empty: none
    };
    const std::string what = b.what;
    std::vector<Case> cases = {
        {VAL_NO_FILE_SELECTED, "", ""},
        {RT_ERR_BAD_VALUE, missing,
         what + " could not be saved to \"" + missing + "\": the file dialog failed"},
    };
    if (!b.asksSize) {
        cases.push_back({VAL_NEW_FILE_SELECTED, missing,
                         what + " could not be saved to \"" + missing + "\": No such file or directory"});
        cases.push_back(
            {VAL_EXISTING_FILE_SELECTED, folder, what + " could not be saved to \"" + folder + "\": "});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.empty() ? "cancel" : c.path);
        seam::reset();
        seam::captureMessages(true);
        seam::queueFileAnswer(c.answer, c.path);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(seam::lastFileDialog().calls, 1);
        if (c.message.empty()) {
            EXPECT_TRUE(seam::messages().empty()) << seam::messages().front().text;
        } else {
            ASSERT_EQ(seam::messages().size(), 1u);
            EXPECT_EQ(seam::messages()[0].text.substr(0, c.message.size()), c.message);
            // The system's reason ends it.
            EXPECT_GT(seam::messages()[0].text.size(), c.message.rfind(": ") + 2);
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
                  0);
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, FailedSave,
                         ::testing::Values(SaveButton{"saveLinesButton", "The lines", false},
                                           SaveButton{"saveParametersButton", "The parameters", false},
                                           SaveButton{"saveDataButton", "The data", false},
                                           SaveButton{"saveImageButton", "The graph", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The panel's own range controls and Autoscale box apply the axes without a redraw: once a typed range
// the graph could not show gives way to one it can, the line names the listing again.
TEST_F(Inspect, TheListingNoteStaysThroughThePanelsRangeControls) {
    const std::string path = FIXTURE_DIR "/lines.fit";
    ASSERT_TRUE(load(path));
    const auto status = [] {
        char text[RT_PATH_MAX] = "";
        GetCtrlVal(panelhandle, PANEL_STATUS, text, static_cast<int>(sizeof text));
        return std::string(text);
    };
    ASSERT_NE(status().find(path), std::string::npos) << status();
    auto* autoscale_box = control<QCheckBox>(PANEL_AUTOSCALE);
    ASSERT_TRUE(autoscale_box);
    ASSERT_TRUE(autoscale_box->isChecked());
    QTest::mouseClick(autoscale_box, Qt::LeftButton);
    ASSERT_EQ(autoscale, 0);
    EXPECT_NE(status().find(path), std::string::npos) << status();

    type_into(PANEL_XMIN, "-1e300");
    type_into(PANEL_XMAX, "1e300");
    EXPECT_NE(status().find("x range -1e+300 to 1e+300 cannot be shown"), std::string::npos) << status();
    EXPECT_EQ(status().find(path), std::string::npos) << status();
    type_into(PANEL_XMIN, "1000");
    type_into(PANEL_XMAX, "40000");
    EXPECT_EQ(axis(VAL_XAXIS).lower, 1000.0);
    EXPECT_EQ(status().find("cannot be shown"), std::string::npos) << status();
    EXPECT_NE(status().find(path), std::string::npos) << status();

    QTest::mouseClick(autoscale_box, Qt::LeftButton);
    ASSERT_NE(autoscale, 0);
    EXPECT_NE(status().find(path), std::string::npos) << status();
}

} // namespace

namespace {

TEST_F(Inspect, RealListingsThroughTheViews) {
    namespace fs = std::filesystem;
    const fs::path dir = corpus::corpus_dir();
    if (!fs::is_directory(dir)) GTEST_SKIP() << dir << " is absent";
    int listings = 0;
    for (const fs::path& sub : {dir, dir / "generated"}) {
        if (!fs::is_directory(sub)) continue;
        for (const auto& entry : fs::directory_iterator(sub)) {
            if (entry.path().extension() != ".fit") continue;
            const std::string name = entry.path().filename().string();
            SCOPED_TRACE(name);
            const int dqn = corpus::dqn_of(fs::relative(entry.path(), dir).generic_string());
            SetCtrlVal(panelhandle, PANEL_NQN, dqn > 0 ? dqn : 3);
            // A listing the reader refuses (the 1998 layout) leaves the views as they were.
            if (!try_load(entry.path().string())) continue;
            ++listings;
            EXPECT_EQ(top()->windowTitle().toStdString(), name + " — fitlens");
            SetCtrlVal(panelhandle, PANEL_ITERATION, nblocks);
            choose_mode(0);
            const FitTable* t = hub().table();
            ASSERT_NE(t, nullptr);
            ASSERT_EQ(model()->rowCount(), geti(PANEL_NROWS));
            // Worst first: |residual / uncertainty| never grows down the table; no uncertainty goes last.
            double last = INFINITY;
            bool undefined_seen = false;
            for (int r = 0; r < model()->rowCount(); ++r) {
                const double q = std::fabs(row_ratio(*t, model()->line_at(r)));
                if (std::isnan(q)) {
                    undefined_seen = true;
                    continue;
                }
                EXPECT_FALSE(undefined_seen) << "row " << r;
                EXPECT_LE(q, last) << "row " << r;
                last = q;
            }
            int excluded = 0;
            for (int i = 0; i < t->rows; ++i) excluded += row_excluded(*t, i);
            EXPECT_EQ(excluded_out()->value(), excluded);

            // The worst line, clicked on the graph: it (or a line drawn on top of it) is selected.
            const int worst = model()->line_at(0);
            const QPoint p = pixel_of(worst);
            if (plot()->axisRect()->rect().contains(p)) {
                QTest::mouseClick(plot(), Qt::LeftButton, Qt::NoModifier, p);
                ASSERT_GE(hub().selected_row(), 0);
                EXPECT_LE((pixel_of(hub().selected_row()) - p).manhattanLength(), 12);
                EXPECT_EQ(model()->line_at(table()->currentIndex().row()), hub().selected_row());
            }

            choose_mode(5);
            auto* only = top()->findChild<QCheckBox*>("onlyDrawnCheck");
            QTest::mouseClick(only, Qt::LeftButton);
            EXPECT_EQ(model()->rowCount(), geti(PANEL_MW_SHOWN) + geti(PANEL_IR_SHOWN));
            QTest::mouseClick(only, Qt::LeftButton);
            EXPECT_EQ(model()->rowCount(), geti(PANEL_NROWS));
            QTest::keyClick(plot(), Qt::Key_Escape);
        }
    }
    EXPECT_GT(listings, 0);
}

} // namespace
