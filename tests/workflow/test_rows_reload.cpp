// SPDX-License-Identifier: GPL-3.0-or-later
// A selected line is kept by the listing's own number across a reload that moves it to another row.
#include <gtest/gtest.h>

#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <string>

#include "display.h"
#include "env.h"
#include "hub.h"
#include "panel.h"
#include "seam.h"

namespace {

const QString fixtures = QStringLiteral(FIXTURE_DIR "/../../fitdata/fixtures");

QTableView* lines_table() {
    return env::window()->findChild<QTableView*>("linesTable");
}

// The view row whose first column (the line's number) shows `number`, or -1.
int view_row_of_line(int number) {
    const QAbstractItemModel* m = lines_table()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toInt() == number) return r;
    return -1;
}

void click_line(int number) {
    QTableView* t = lines_table();
    const int r = view_row_of_line(number);
    ASSERT_GE(r, 0) << "line " << number << " is not in the table";
    const QModelIndex at = t->model()->index(r, 0);
    t->scrollTo(at);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, t->visualRect(at).center());
}

void replace_with(const QString& path, const QString& fixture) {
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(fixtures + "/" + fixture, path));
}

// The fit run again with record 3 read (it was skipped before): every line after it moves one row
// down, and the selected line is still the one selected.
TEST(RowsReload, TheSelectionKeepsItsLineWhereverItsRowNowStands) {
    seam::reset();
    seam::captureMessages(true);
    SetCtrlVal(panelhandle, PANEL_NQN, 3);
    SetCtrlVal(panelhandle, PANEL_PLOTMODE, 0);
    SetCtrlVal(panelhandle, PANEL_ITERATION, 1);
    QTemporaryDir dir;
    const QString path = dir.filePath("molecule.fit");
    ASSERT_TRUE(QFile::copy(fixtures + "/skipped_blend.fit", path));
    env::loadThroughButton(path.toStdString());
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    ASSERT_NE(inspect::hub(), nullptr);
    click_line(10);
    ASSERT_EQ(inspect::hub()->selected_row(), 8);
    ASSERT_EQ(inspect::hub()->selected_line(), 10);

    replace_with(path, "unskipped.fit");
    QTest::mouseClick(env::sessionButton("reloadButton"), Qt::LeftButton);
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    ASSERT_EQ(lines_table()->model()->rowCount(), 13);
    EXPECT_EQ(inspect::hub()->selected_row(), 9);
    EXPECT_EQ(inspect::hub()->selected_line(), 10);
    EXPECT_EQ(lines_table()->currentIndex().siblingAtColumn(0).data().toInt(), 10);

    // Line 3 selected, then the listing that skips it again: no row holds it, so nothing is selected.
    click_line(3);
    ASSERT_EQ(inspect::hub()->selected_line(), 3);
    replace_with(path, "skipped_blend.fit");
    QTest::mouseClick(env::sessionButton("reloadButton"), Qt::LeftButton);
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    EXPECT_EQ(inspect::hub()->selected_row(), -1);
    EXPECT_EQ(inspect::hub()->selected_line(), 0);
}

} // namespace
