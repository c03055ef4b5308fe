// SPDX-License-Identifier: GPL-3.0-or-later
// The Statistics view in the real window: the key chosen with its own widgets, a group chosen in its
// table selects the group's lines in the lines table and rings them on the graph; copies and CSV.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "inspect_env.h"
#include "seam.h"

using namespace env;

namespace {

const std::string fixture = std::string(STATS_FIXTURE_DIR) + "/groups.fit";

QWidget* view() {
    return top()->findChild<QWidget*>("statisticsView");
}
QTableView* stats_table() {
    return top()->findChild<QTableView*>("statisticsTable");
}
QComboBox* key_box() {
    return top()->findChild<QComboBox*>("statisticsKey");
}

// Brings the Statistics dock to the front by clicking its tab, as a user does.
void show_statistics() {
    for (QTabBar* bar : top()->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == "Statistics" && bar->isVisible())
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    ASSERT_TRUE(wait_until([] { return view()->isVisible(); }));
}

// Picks the key at `index` with the keyboard, as a user does.
void choose_key(int index) {
    QComboBox* box = key_box();
    box->setFocus();
    while (box->currentIndex() < index) QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > index) QTest::keyClick(box, Qt::Key_Up);
}

void type_spin(const char* name, int value) {
    auto* spin = top()->findChild<QSpinBox*>(name);
    ASSERT_TRUE(spin && spin->isEnabled()) << name;
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, QString::number(value));
    QTest::keyClick(spin, Qt::Key_Return);
}

QStringList column(int c) {
    QStringList out;
    for (int r = 0; r < stats_table()->model()->rowCount(); ++r)
        out << stats_table()->model()->index(r, c).data().toString();
    return out;
}

// Clicks the row of group `name` in the Statistics table.
void click_group(const QString& name) {
    const QStringList names = column(0);
    const int r = static_cast<int>(names.indexOf(name));
    ASSERT_GE(r, 0) << name.toStdString() << " not in " << names.join(",").toStdString();
    const QModelIndex at = stats_table()->model()->index(r, 1);
    stats_table()->scrollTo(at);
    QTest::mouseClick(stats_table()->viewport(), Qt::LeftButton, {}, stats_table()->visualRect(at).center());
}

// The line numbers the lines table shows selected, in ascending order.
std::vector<int> selected_lines() {
    std::set<int> lines;
    for (const QModelIndex& i : table()->selectionModel()->selectedRows()) {
        const int row = model()->line_at(i.row());
        lines.insert(hub().table()->line_number(row));
    }
    return {lines.begin(), lines.end()};
}

// The graph's items of these rows, which the view rings.
int drawn_of(const std::vector<int>& rows) {
    const std::set<int> in(rows.begin(), rows.end());
    int n = 0;
    for (const DrawnItem& it : drawn.items) n += in.count(it.row) ? 1 : 0;
    return n;
}

int ringed() {
    auto* rings = plot()->findChild<QObject*>("groupRings");
    return rings ? rings->property("ringed").toInt() : -1;
}

class StatisticsView : public ::testing::Test {
  protected:
    void SetUp() override {
        start_views();
        type_into(PANEL_NQN, "3");
        ASSERT_TRUE(load(fixture));
        // The same file loaded again keeps the iteration an earlier test chose: the last, as after start.
        type_into(PANEL_ITERATION, "2");
        hub().select(-1);
        show_statistics();
        choose_key(0);
    }
};

// Kind: the fixture's last iteration counts 7 microwave observations (the blend
// with a width record three times) and 3 infrared ones; choosing infrared selects lines 13-15.
TEST_F(StatisticsView, ChoosingAGroupSelectsItsLines) {
    choose_key(1);
    EXPECT_EQ(column(0), (QStringList{"microwave", "infrared"}));
    EXPECT_EQ(column(1), (QStringList{"7", "3"}));
    EXPECT_EQ(column(2), (QStringList{"2", "0"}));
    // Residual ÷ |uncertainty| RMS: sqrt(2.3225 / 7) and sqrt(3.5 / 3); worst lines 7 and 14.
    EXPECT_EQ(column(5), (QStringList{"0.57601", "1.08012"}));
    EXPECT_EQ(column(6), (QStringList{"7", "14"}));

    click_group("infrared");
    EXPECT_EQ(hub().selected_rows(), (std::vector<int>{11, 12, 13}));
    EXPECT_EQ(selected_lines(), (std::vector<int>{13, 14, 15}));
    EXPECT_EQ(ringed(), drawn_of({11, 12, 13}));
    EXPECT_GT(ringed(), 0);

    // A line chosen in the lines table ends the group's selection.
    const QModelIndex first = model()->index(0, 0);
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, table()->visualRect(first).center());
    EXPECT_EQ(hub().selected_rows().size(), 1u);
    EXPECT_TRUE(stats_table()->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(ringed(), 0);
}

// The comments come from groups.lin beside the listing; the blend 3+4 has a line in two of them.
TEST_F(StatisticsView, CommentsFromTheLineListBeside) {
    choose_key(5);
    EXPECT_EQ(column(0), (QStringList{"lab 1990", "survey 2001", "(no comment)", "FTIR"}));
    EXPECT_EQ(column(1), (QStringList{"3", "2", "3", "3"}));
    click_group("survey 2001");
    EXPECT_EQ(selected_lines(), (std::vector<int>{4, 5, 7}));
    click_group("(no comment)");
    // The width row (line 10) is in no group.
    EXPECT_EQ(selected_lines(), (std::vector<int>{8, 9, 11, 12}));
}

// Bins of J of width 5, and a quantum number at another position, through their fields.
TEST_F(StatisticsView, PositionAndBinWidth) {
    EXPECT_FALSE(top()->findChild<QSpinBox*>("statisticsPosition")->isEnabled());
    choose_key(4);
    type_spin("statisticsPosition", 1);
    type_spin("statisticsBinWidth", 5);
    EXPECT_EQ(column(0), (QStringList{"0..4", "5..9", "10..14"}));
    EXPECT_EQ(column(1), (QStringList{"4", "1", "5"}));
    choose_key(3);
    EXPECT_FALSE(top()->findChild<QSpinBox*>("statisticsBinWidth")->isEnabled());
    type_spin("statisticsPosition", 3);
    EXPECT_EQ(column(0), (QStringList{"2", "3", "4", "6", "7", "8", "12"}));
    // Kc = 7: the blend with its width record (3) and the left-out blend; its lines 9, 11.
    click_group("7");
    EXPECT_EQ(selected_lines(), (std::vector<int>{9, 11}));
    // J = 7 is another group of that name: the chosen group goes with its key.
    type_spin("statisticsPosition", 1);
    EXPECT_TRUE(stats_table()->selectionModel()->selectedRows().isEmpty());
    EXPECT_TRUE(hub().selected_rows().empty());
    EXPECT_EQ(ringed(), 0);
}

// The shown iteration's figures: line 1's residual is 0.07 in iteration 1 (its worst microwave line).
TEST_F(StatisticsView, FollowsTheShownIteration) {
    choose_key(1);
    click_group("microwave");
    type_into(PANEL_ITERATION, "1");
    EXPECT_EQ(column(6), (QStringList{"1", "14"}));
    // The group stays chosen in the other iteration.
    ASSERT_EQ(stats_table()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(stats_table()->selectionModel()->selectedRows()[0].row(), 0);
    EXPECT_EQ(selected_lines().size(), 10u);
}

// The group is kept by its lines' numbers through a new load of the same file, and another listing's
// lines are other lines: its load ends the group.
TEST_F(StatisticsView, AnotherListingEndsTheGroup) {
    choose_key(2);
    click_group("0.05");
    const std::vector<int> chosen = selected_lines();
    EXPECT_EQ(chosen, (std::vector<int>{1, 2, 3, 4, 5, 8, 9, 11, 12}));
    ASSERT_TRUE(load(fixture));
    EXPECT_EQ(selected_lines(), chosen);
    EXPECT_EQ(hub().selected_rows().size(), chosen.size());
    ASSERT_TRUE(load(std::string(FIXTURE_DIR) + "/lines.fit"));
    EXPECT_TRUE(hub().selected_rows().empty());
    EXPECT_TRUE(table()->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(ringed(), 0);
}

// Saved as CSV with every digit; a group of both kinds gives each kind's figures in its unit.
TEST_F(StatisticsView, SavedAsCsvWithExactFigures) {
    QTemporaryDir dir;
    const QString path = dir.filePath("stats.csv");
    seam::queueFileAnswer(VAL_NEW_FILE_SELECTED, path.toStdString());
    QTest::mouseClick(top()->findChild<QPushButton*>("saveStatisticsButton"), Qt::LeftButton);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Group,Used,Left out,Mean residual,RMS residual,RMS ÷ |unc.|,Worst line"))
        << lines[0].toStdString();
    const QStringList all = lines[1].split(',');
    ASSERT_GE(all.size(), 7);
    EXPECT_EQ(all[0], "all");
    EXPECT_EQ(all[1], "10");
    EXPECT_EQ(all[2], "2");
    EXPECT_TRUE(all[3].contains("MHz") && all[3].contains("cm")) << all[3].toStdString();
    EXPECT_EQ(all[5].toDouble(), std::sqrt(5.8225 / 10));
    EXPECT_EQ(all[6], "14");
}

} // namespace
