// SPDX-License-Identifier: GPL-3.0-or-later
// The lines table's order: the radix sort against a comparison sort, and the window's table, histogram
// and statistics out of sight during a load or reload showing what they would have shown when their tab
// is brought to the front.
#include "inspect_env.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "influence.h"
#include "lines_order.h"
#include "statistics.h"

using inspect::LineColumn;

using namespace env;

namespace {

// The order the table's contract states, by a comparison sort: ascending or descending, equal keys
// (0 and -0 too) in row order, a key that is not a number last either way.
std::vector<int> compared_order(const std::vector<double>& keys, bool descending) {
    std::vector<int> rows(keys.size());
    std::iota(rows.begin(), rows.end(), 0);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const double x = keys[static_cast<std::size_t>(a)], y = keys[static_cast<std::size_t>(b)];
        if (std::isnan(x) || std::isnan(y)) return !std::isnan(x) && std::isnan(y);
        return descending ? x > y : x < y;
    });
    return rows;
}

struct KeysCase {
    const char* name;
    std::vector<double> keys;
};

std::vector<double> drawn_from(const std::vector<double>& pool, std::size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    std::vector<double> keys(n);
    for (double& k : keys) k = pool[pick(g)];
    return keys;
}

std::vector<double> spread(std::size_t n, unsigned seed) {
    std::mt19937_64 g(seed);
    std::normal_distribution<double> d(0, 3);
    std::vector<double> keys(n);
    for (double& k : keys) k = std::fabs(d(g)) * (g() % 7 == 0 ? 1e-6 : 1);
    return keys;
}

TEST(OrderByKeys, OrdersAsTheComparisonSortDoes) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double tiny = std::numeric_limits<double>::denorm_min();
    constexpr double big = std::numeric_limits<double>::max();
    const std::vector<KeysCase> cases{
        {"empty", {}},
        {"one", {3.5}},
        {"all equal: every pass left out", std::vector<double>(50, 0.25)},
        {"zero and minus zero are equal", {0.0, -0.0, 1.0, -0.0, 0.0, -1.0}},
        {"NaN last either way", {NAN, 2, -NAN, 1, NAN, -3}},
        {"infinities and the extremes", {inf, -inf, big, -big, tiny, -tiny, 0, NAN, inf, -inf}},
        {"negatives", {-1, -2.5, -0.5, -2.5, -1e300, -1e-300}},
        {"ties among many rows", drawn_from({0, 1, 1.5, -2, NAN, 1e9, -0.0, 3}, 5000, 7)},
        {"figures of a listing", spread(20000, 11)},
    };
    for (const KeysCase& c : cases)
        for (bool descending : {false, true})
            EXPECT_EQ(inspect::order_by_keys(c.keys, descending), compared_order(c.keys, descending))
                << c.name << (descending ? ", descending" : ", ascending");
}

TEST(OrderByKeys, TheTablesColumnsSortAsTheirKeysDo) {
    // Ties (the used flag, the blend weight), NaN (the ratio of uncertainty 0) and one value twice.
    std::vector<Row> rows = six_rows(1);
    rows.push_back(rows[0]);
    const FitTable t = make_rows(rows);
    for (LineColumn c : {LineColumn::measured, LineColumn::residual, LineColumn::ratio, LineColumn::weight,
                         LineColumn::used, LineColumn::est_err})
        for (bool descending : {false, true}) {
            std::vector<double> keys;
            for (int i = 0; i < t.rows; ++i) keys.push_back(inspect::column_key(t, c, i));
            EXPECT_EQ(inspect::order_rows(t, c, descending), compared_order(keys, descending))
                << static_cast<int>(c) << (descending ? ", descending" : ", ascending");
        }
}

const std::string lines_fit = FIXTURE_DIR "/lines.fit";
const std::string infrared_fit = FIXTURE_DIR "/infrared.fit";

// Brings a dock to the front by clicking its tab, as a user does.
void click_tab(const QString& title) {
    for (QTabBar* bar : top()->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == title && bar->isVisible()) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                return;
            }
    ADD_FAILURE() << "no tab " << title.toStdString();
}

// Reload, as F5 presses it.
void reload() {
    auto* button = top()->findChild<QPushButton*>("reloadButton");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The row indices the lines table shows, in its order.
std::vector<int> shown_rows() {
    std::vector<int> rows;
    for (int r = 0; r < model()->rowCount(); ++r) rows.push_back(model()->line_at(r));
    return rows;
}

std::vector<int> widths() {
    std::vector<int> w;
    for (int c = 0; c < model()->columnCount(); ++c) w.push_back(table()->columnWidth(c));
    return w;
}

// Clicks the header of `column` until the table is sorted by it in `order`.
void sort_by(int column, Qt::SortOrder order) {
    QHeaderView* h = table()->horizontalHeader();
    const int x = h->sectionViewportPosition(column) + h->sectionSize(column) / 2;
    for (int k = 0; k < 3 && !(h->sortIndicatorSection() == column && h->sortIndicatorOrder() == order); ++k)
        QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, h->height() / 2));
    ASSERT_EQ(h->sortIndicatorSection(), column);
    ASSERT_EQ(h->sortIndicatorOrder(), order);
}

class OutOfSight : public ::testing::Test {
  protected:
    void SetUp() override {
        start_views();
        type_into(PANEL_NQN, "3");
        click_tab("Lines");
        hub().select(-1);
    }
    void TearDown() override { click_tab("Lines"); }
};

TEST_F(OutOfSight, TheLinesTableShownAfterALoadIsSortedAsItWouldHaveBeen) {
    // Loaded behind another tab after another file, then brought to the front.
    ASSERT_TRUE(load(infrared_fit));
    const std::vector<int> infrared_rows = shown_rows();
    click_tab("Parameters");
    ASSERT_TRUE(load(lines_fit));
    click_tab("Lines");
    const std::vector<int> behind = shown_rows();
    const std::vector<int> behind_widths = widths();
    EXPECT_EQ(behind, inspect::order_rows(*hub().table(), LineColumn::ratio, true));
    EXPECT_NE(behind, infrared_rows);

    // The same loads in front: the same rows, and the columns as wide.
    ASSERT_TRUE(load(infrared_fit));
    ASSERT_TRUE(load(lines_fit));
    EXPECT_EQ(shown_rows(), behind);
    EXPECT_EQ(widths(), behind_widths);
    const std::vector<int> in_front = shown_rows();

    // Reloaded behind it, with a line selected: the selection follows its line.
    hub().select(in_front[2]);
    click_tab("Parameters");
    reload();
    click_tab("Lines");
    EXPECT_EQ(shown_rows(), in_front);
    EXPECT_EQ(table()->currentIndex().row(), 2);
    EXPECT_EQ(hub().selected_row(), in_front[2]);
}

TEST_F(OutOfSight, ASortTheUserChoseIsKeptAcrossAReloadBehindAnotherTab) {
    ASSERT_TRUE(load(lines_fit));
    constexpr int measured = static_cast<int>(LineColumn::measured);
    sort_by(measured, Qt::AscendingOrder);
    click_tab("Parameters");
    reload();
    click_tab("Lines");
    EXPECT_EQ(table()->horizontalHeader()->sortIndicatorSection(), measured);
    EXPECT_EQ(table()->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(shown_rows(), inspect::order_rows(*hub().table(), LineColumn::measured, false));
}

TEST_F(OutOfSight, EqualKeysKeepRowOrderAfterAReloadBehindAnotherTab) {
    ASSERT_TRUE(load(lines_fit));
    constexpr int used = static_cast<int>(LineColumn::used);
    sort_by(used, Qt::DescendingOrder);
    click_tab("Parameters");
    reload();
    click_tab("Lines");
    // Every used line first, in row order, then the one left out.
    const FitTable& t = *hub().table();
    std::vector<int> expected;
    for (bool excluded : {false, true})
        for (int i = 0; i < t.rows; ++i)
            if (row_excluded(t, i) == excluded) expected.push_back(i);
    EXPECT_EQ(shown_rows(), expected);
}

TEST_F(OutOfSight, TheHistogramAndTheStatisticsShowTheListingLoadedBehindThem) {
    ASSERT_TRUE(load(infrared_fit));
    click_tab("Lines");
    ASSERT_TRUE(load(lines_fit));
    const FitTable& t = *hub().table();

    click_tab("Histogram");
    const auto* readout = top()->findChild<QLabel*>("histogramReadout");
    ASSERT_NE(readout, nullptr);
    const int observations = inspect::ratio_histogram(t).observations;
    EXPECT_NE(readout->text().indexOf(QStringLiteral("%1 observations").arg(observations)), -1)
        << readout->text().toStdString();

    click_tab("Statistics");
    auto* stats = top()->findChild<QTableView*>("statisticsTable");
    ASSERT_NE(stats, nullptr);
    const std::vector<inspect::stats::Group> groups =
        inspect::stats::group_stats(t, inspect::stats::GroupKey{});
    ASSERT_EQ(stats->model()->rowCount(), static_cast<int>(groups.size()));
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(stats->model()->index(0, 1).data().toInt(), groups[0].used);
}

} // namespace
