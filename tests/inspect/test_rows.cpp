// SPDX-License-Identifier: GPL-3.0-or-later
// The window names a line by the listing's own number, counts and lists the records the fit skipped,
// and leaves out every row of a rejected blend (the selection kept by number across a reload: in
// tests/workflow).
#include "inspect_env.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>

#include <filesystem>
#include <string>
#include <vector>

#include "corpus.h"
#include "lines_order.h"
#include "seam.h"

using inspect::LineColumn;

using namespace env;

namespace {

const std::string fixtures = FIXTURE_DIR "/../../fitdata/fixtures";
const std::string skipped_fit = fixtures + "/skipped_blend.fit"; // record 3 skipped
const std::string unskipped_fit = fixtures + "/unskipped.fit";   // the same fit with record 3 read
const std::vector<int> skipped_numbers{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

constexpr int line_column = static_cast<int>(LineColumn::row);
constexpr int used_column = static_cast<int>(LineColumn::used);

class Rows : public ::testing::Test {
  protected:
    void SetUp() override {
        start_views();
        SetCtrlVal(panelhandle, PANEL_NQN, 3);
        choose_mode(0);
        hub().select(-1);
    }

    // Sorts the lines table by its first column, as a click on its header does, in record order.
    static void sort_by_line() {
        QHeaderView* h = table()->horizontalHeader();
        const int x = h->sectionViewportPosition(line_column) + h->sectionSize(line_column) / 2;
        for (int k = 0; k < 2 && !(h->sortIndicatorSection() == line_column &&
                                   h->sortIndicatorOrder() == Qt::AscendingOrder);
             ++k)
            QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, h->height() / 2));
        ASSERT_EQ(h->sortIndicatorSection(), line_column);
        ASSERT_EQ(h->sortIndicatorOrder(), Qt::AscendingOrder);
    }

    // The view row whose first column shows line `number`, or -1.
    static int view_row_of_line(int number) {
        for (int r = 0; r < model()->rowCount(); ++r)
            if (model()->index(r, line_column).data().toInt() == number) return r;
        return -1;
    }
};

TEST_F(Rows, TheTableAndTheTooltipNameALineByItsOwnNumber) {
    ASSERT_TRUE(load(skipped_fit));
    EXPECT_EQ(model()->headerData(line_column, Qt::Horizontal).toString(), "Line");
    sort_by_line();
    EXPECT_EQ(table_rows(), skipped_numbers);
    // Line 12 stands at position 11 (row index 10): the tooltip names it 12, as the listing does.
    const QString tip = hover(pixel_of(10));
    EXPECT_TRUE(tip.contains("<b>Line 12</b>")) << tip.toStdString();
    EXPECT_FALSE(tip.contains("Line 11")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("not used in the fit")) << tip.toStdString();
}

TEST_F(Rows, EveryRowOfTheRejectedBlendIsNotUsedInTheFit) {
    ASSERT_TRUE(load(skipped_fit));
    sort_by_line();
    // Lines 7 and 8 of the rejected blend, its width row 9, and the rejected single line 12.
    for (int n : skipped_numbers) {
        const int r = view_row_of_line(n);
        ASSERT_GE(r, 0) << n;
        const bool left_out = n == 7 || n == 8 || n == 9 || n == 12;
        EXPECT_EQ(model()->index(r, used_column).data().toString(), left_out ? "no" : "yes") << "line " << n;
    }
    EXPECT_EQ(top()->findChild<QSpinBox*>("excludedOut")->value(), 4);
    // The width row is no line: the plot against frequency leaves it out, and so its mark.
    EXPECT_EQ(marks()->excluded().size(), 3u);
    choose_mode(3);
    EXPECT_EQ(marks()->excluded().size(), 4u);
}

TEST_F(Rows, TheSkippedRecordsAreCountedAndListed) {
    ASSERT_TRUE(load(skipped_fit));
    auto* out = top()->findChild<QSpinBox*>("skippedOut");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->value(), 1);
    EXPECT_TRUE(out->toolTip().contains("Line 3:   5  7  0  4  6  0")) << out->toolTip().toStdString();
    EXPECT_TRUE(out->toolTip().contains("123456.78900  0.05000")) << out->toolTip().toStdString();
    auto* count = top()->findChild<QLabel*>("linesCount");
    EXPECT_TRUE(count->text().contains("12 lines; 1 skipped by the fit")) << count->text().toStdString();
    EXPECT_TRUE(count->toolTip().contains("Line 3:")) << count->toolTip().toStdString();

    ASSERT_TRUE(load(unskipped_fit));
    EXPECT_EQ(out->value(), 0);
    EXPECT_FALSE(out->toolTip().contains("Line 3:"));
    EXPECT_EQ(count->text(), "13 lines");
}

// The generated listing of ../shared: record 11 skipped, the blend of lines 154-157 rejected.
TEST_F(Rows, SharedBlendListing) {
    const std::filesystem::path p = corpus::corpus_dir() / "generated/blend.fit";
    if (!std::filesystem::exists(p)) GTEST_SKIP() << p << " is absent";
    ASSERT_TRUE(load(p.string()));
    sort_by_line();
    EXPECT_EQ(top()->findChild<QSpinBox*>("skippedOut")->value(), 1);
    EXPECT_EQ(view_row_of_line(11), -1);
    EXPECT_EQ(view_row_of_line(12), 10);
    for (int n = 153; n <= 158; ++n) {
        const int r = view_row_of_line(n);
        ASSERT_GE(r, 0) << n;
        EXPECT_EQ(model()->index(r, used_column).data().toString(), n >= 154 && n <= 157 ? "no" : "yes")
            << "line " << n;
    }
    const QString tip = hover(pixel_of(40));
    EXPECT_TRUE(tip.contains("<b>Line 42</b>")) << tip.toStdString();
}

} // namespace
