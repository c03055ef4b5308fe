// SPDX-License-Identifier: GPL-3.0-or-later
// The lines table's cell tooltips, as the table shows them under the pointer: a figure with its unit,
// the kind of line, and in the map why a line is grey.
#include "inspect_env.h"

#include <QHeaderView>

#include <string>

using inspect::LineColumn;

using namespace env;

namespace {

const std::string microwave = "Microwave line: its frequencies, residual, uncertainty and errors are in MHz";
const std::string infrared =
    "Infrared line: its frequencies, residual, uncertainty and errors are in cm\u207B\u00B9";
const std::string held_back = "Held back by the map: by its threshold, or a bubble the graph cannot show";
const std::string not_drawn = "Not drawn: left out by the map's change filters, or uncertainty 0";

// Rests the pointer on the cell of row index `line` in `column` and returns the tooltip that appears
// (empty when none does).
std::string hover_cell(int line, LineColumn column) {
    activate();
    const QModelIndex index = model()->index(model()->view_row_of(line), static_cast<int>(column));
    table()->scrollTo(index);
    // Away first, to a spot below the rows that has no tooltip, so that arriving at the cell is a move
    // and no tooltip of another cell comes up on the way.
    const QPoint away = table()->viewport()->rect().bottomRight() - QPoint(2, 2);
    EXPECT_FALSE(table()->indexAt(away).isValid()) << "the table has no room below its rows";
    QTest::mouseMove(table()->viewport(), away);
    hide_tooltip();
    QTest::mouseMove(table()->viewport(), table()->visualRect(index).center());
    if (!wait_until([] { return QToolTip::isVisible(); })) return {};
    return QToolTip::text().toStdString();
}

class TableTips : public ::testing::Test {
  protected:
    void SetUp() override {
        start_views();
        install(six_lines());
        hub().select(-1);
        choose_mode(0);
    }
};

struct TipCase {
    const char* name;
    int mode;
    int line; // row index
    LineColumn column;
    std::string tip;
};

class CellTip : public TableTips, public ::testing::WithParamInterface<TipCase> {};

// six_lines(), iteration 1: row index 3 is infrared, 1 is left out of the fit, 5 has uncertainty 0. A
// figure is written as its column shows it, to the most decimals of the column. In the map at threshold
// 0.1, row index 4 (size 0.3) is held back and 5 is not drawn.
TEST_P(CellTip, NamesTheUnitAndTheKindOfLine) {
    const TipCase& c = GetParam();
    choose_mode(c.mode);
    if (c.mode == 5) type_into(PANEL_THRESHOLD, "0.1");
    const std::string shown = hover_cell(c.line, c.column);
    EXPECT_EQ(shown, c.tip);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CellTip,
    ::testing::Values(TipCase{"measured_of_a_microwave_line", 0, 0, LineColumn::measured,
                              "8420.3548 MHz\n" + microwave},
                      TipCase{"residual_of_an_infrared_line", 0, 3, LineColumn::residual,
                              "0.005 cm\u207B\u00B9\n" + infrared},
                      TipCase{"uncertainty", 0, 4, LineColumn::uncertainty, "0.050 MHz\n" + microwave},
                      TipCase{"estimated_error", 0, 1, LineColumn::est_err, "0.0021 MHz\n" + microwave},
                      TipCase{"the_line_number_has_no_unit", 0, 4, LineColumn::row, microwave},
                      TipCase{"quantum_numbers_have_no_unit", 0, 3, LineColumn::upper, infrared},
                      TipCase{"used_in_fit", 0, 1, LineColumn::used, microwave},
                      TipCase{"held_back_by_the_map", 5, 4, LineColumn::residual,
                              "0.300 MHz\n" + microwave + "\n" + held_back},
                      TipCase{"not_drawn_by_the_map", 5, 5, LineColumn::row, microwave + "\n" + not_drawn},
                      TipCase{"drawn_by_the_map", 5, 0, LineColumn::row, microwave}),
    [](const auto& info) { return std::string(info.param.name); });

// The header of the Line column says which number it is: the listing's own, the same in every iteration.
TEST_F(TableTips, TheLineColumnsHeaderSaysWhatItsNumberIs) {
    activate();
    QHeaderView* header = table()->horizontalHeader();
    table()->scrollTo(model()->index(0, static_cast<int>(LineColumn::row)));
    const QPoint away = table()->viewport()->rect().bottomRight() - QPoint(2, 2);
    ASSERT_FALSE(table()->indexAt(away).isValid()) << "the table has no room below its rows";
    QTest::mouseMove(table()->viewport(), away);
    hide_tooltip();
    const int c = static_cast<int>(LineColumn::row);
    QTest::mouseMove(
        header->viewport(),
        QPoint(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() / 2));
    ASSERT_TRUE(wait_until([] { return QToolTip::isVisible(); })) << "no tooltip over the header";
    EXPECT_EQ(QToolTip::text().toStdString(),
              "The line's number in the listing, its record in the fit's input file (the same line in every "
              "iteration)");
}

} // namespace
