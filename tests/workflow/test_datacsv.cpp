// SPDX-License-Identifier: GPL-3.0-or-later
// "Save data as…": the CSV of what each plot mode shows, through the real dialog.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <string>
#include <vector>

#include "display.h"
#include "env.h"
#include "lines_model.h"
#include "lines_order.h"
#include "panel.h"
#include "seam.h"
#include "store.h"

using namespace inspect;

namespace {

using Row = std::vector<std::string>;

// Splits CSV text into rows of fields, with quoted fields as CSV writes them.
std::vector<Row> parseCsv(const QString& path) {
    // Walks the text one character at a time, with `quoted` telling whether commas and newlines
    // are data or separators. The line "a,""b""",2 gives the two fields a,"b" and 2. A file that
    // cannot be opened gives no rows, which the callers' row counts then report.
    std::vector<Row> rows;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return rows;
    const std::string text = f.readAll().toStdString();
    Row row;
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote inside a quoted field stands for one quote character. This has to be
            // tested before the closing quote, or the field would end at the first of the pair.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                cell += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                cell += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(cell), cell.clear();
        } else if (c == '\n') {
            // The newline ends the last field as well as the row, as no comma follows that field.
            row.push_back(cell), cell.clear();
            rows.push_back(row), row.clear();
        } else {
            cell += c;
        }
    }
    // Rows are added at a newline, so text after the last newline is left out of the result.
    return rows;
}

// The lines table's column titles, in its order.
Row tableHeader() {
    // The titles come from the model itself, so the tests compare the file with the table and not
    // with a second copy of the names. The cast relies on the column values running from 0 without
    // gaps.
    Row h;
    for (int c = 0; c < line_column_count; ++c)
        h.push_back(inspect::LinesModel::column_title(static_cast<LineColumn>(c)).toStdString());
    return h;
}

std::size_t col(LineColumn c) {
    return static_cast<std::size_t>(c);
}

// Quantum numbers written "2 0 2" as numbers.
std::vector<int> numbers(const std::string& s) {
    // stoi reports how many characters it used, which moves `at` to the next blank. For "2 0 2"
    // the numbers start at 0, 2 and 4. Text that is no number makes stoi throw, which fails the
    // test.
    std::vector<int> v;
    std::size_t at = 0;
    while (at < s.size()) {
        std::size_t used = 0;
        v.push_back(std::stoi(s.substr(at), &used));
        at += used;
        while (at < s.size() && s[at] == ' ') ++at;
    }
    return v;
}

// Clicks "Save data as…" and names the file in its dialog; false when no dialog came.
bool saveData(const QString& path) {
    bool seen = false;
    // Armed before the click, because the dialog runs its own event loop inside the click, and the
    // timer has to answer it there.
    env::answerModal<QFileDialog>([path](QFileDialog* d) { env::acceptFileDialog(d, path); }, &seen);
    QTest::mouseClick(env::sessionButton("saveDataButton"), Qt::LeftButton);
    return seen;
}

void redrawIn(int mode) {
    SetCtrlVal(panelhandle, PANEL_PLOTMODE, mode);
    // The callback is called directly with the commit event, after the mode is set, so that the
    // graph is drawn anew in that mode.
    Change_X(panelhandle, PANEL_PLOTMODE, EVENT_COMMIT, nullptr, 0, 0);
}

// Loads a listing with two iterations under fixed settings and shows the second, so each test
// starts from the same data and plot choices.
class SaveData : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        seam::reset();
        seam::captureMessages(true);
        SetCtrlVal(panelhandle, PANEL_NQN, 3);
        SetCtrlVal(panelhandle, PANEL_QN_A, 0);
        SetCtrlVal(panelhandle, PANEL_QN_B, 1);
        // A limit this high is meant to hold no line back; the map test lowers it for itself.
        SetCtrlVal(panelhandle, PANEL_THRESHOLD, 1e9);
        SetCtrlVal(panelhandle, PANEL_SIDE, 0);
        SetCtrlVal(panelhandle, PANEL_SCALE, 1.0);
        env::loadThroughButton(FIXTURE_DIR "/two_iterations.fit");
        ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
        // The second iteration, which the load's limit now allows.
        SetCtrlVal(panelhandle, PANEL_ITERATION, 2);
        // Read back to make sure that the control took the value before the tests rely on it.
        ASSERT_EQ(env::geti(PANEL_ITERATION), 2);
        // The store counts iterations from 0 while the control counts from 1, so iteration 2 is
        // table 1.
        table = store_table(1);
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override {
        // The window outlives the test, so the threshold is raised again and the graph redrawn in
        // mode 0. The settings listener puts control values back but calls no redraw itself.
        SetCtrlVal(panelhandle, PANEL_THRESHOLD, 1e9);
        redrawIn(0);
    }
    // GoogleTest makes a new fixture object for each test, so each has an empty folder and a file
    // name used by one does not bring up the replace question in another.
    QTemporaryDir dir;
    // Borrowed from the store and not freed here; SetUp fetches it again after each load.
    const FitTable* table = nullptr;
};

// The name becomes the end of the test's name, so it must be unique and hold only letters, digits
// and underscores.
struct ModeCase {
    int mode;
    const char* name;
};

class SaveDataModes : public SaveData, public ::testing::WithParamInterface<ModeCase> {};

// The fields of the lines table for row i of `t`.
void expectLine(const Row& r, const FitTable& t, int i) {
    const auto at = static_cast<std::size_t>(i);
    EXPECT_EQ(r[col(LineColumn::row)], std::to_string(i + 1));
    // Runs 0 to 2 hold the upper state's numbers and 3 to 5 the lower's. This fits three quantum
    // numbers per state, as SetUp chose.
    EXPECT_EQ(numbers(r[col(LineColumn::upper)]),
              (std::vector<int>{t.qn_run(0)[at], t.qn_run(1)[at], t.qn_run(2)[at]}));
    EXPECT_EQ(numbers(r[col(LineColumn::lower)]),
              (std::vector<int>{t.qn_run(3)[at], t.qn_run(4)[at], t.qn_run(5)[at]}));
    // Compared exactly, so the file must write enough digits for each double to read back
    // unchanged.
    EXPECT_EQ(std::stod(r[col(LineColumn::measured)]), t.mfs[at]);
    EXPECT_EQ(std::stod(r[col(LineColumn::calculated)]), t.cfs[at]);
    EXPECT_EQ(std::stod(r[col(LineColumn::residual)]), t.res[at]);
    EXPECT_EQ(std::stod(r[col(LineColumn::uncertainty)]), t.unc[at]);
    // The ratio keeps the residual's sign and takes the size of the uncertainty: a residual of
    // -0.003 with an uncertainty of -0.002 gives -1.5.
    EXPECT_DOUBLE_EQ(std::stod(r[col(LineColumn::ratio)]), t.res[at] / std::fabs(t.unc[at]));
    EXPECT_EQ(r[col(LineColumn::used)], "yes");
}

TEST_P(SaveDataModes, EveryLineOfTheIterationInTheLinesTablesColumns) {
    redrawIn(GetParam().mode);
    const QString path = dir.filePath("lines.csv");
    ASSERT_TRUE(saveData(path));
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    const auto rows = parseCsv(path);
    // One header row and one row per line. This has to be an ASSERT, since the loop below indexes
    // the rows.
    ASSERT_EQ(rows.size(), 1u + static_cast<std::size_t>(table->rows));
    EXPECT_EQ(rows[0], tableHeader());
    for (int i = 0; i < table->rows; ++i) {
        const Row& r = rows[static_cast<std::size_t>(i) + 1];
        ASSERT_EQ(r.size(), tableHeader().size());
        expectLine(r, *table, i);
    }
}

// The map, mode 5, has its own test because its file has two more columns and leaves out lines.
INSTANTIATE_TEST_SUITE_P(Modes, SaveDataModes,
                         ::testing::Values(ModeCase{0, "frequency"}, ModeCase{3, "qn_a"},
                                           ModeCase{4, "qn_b"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveData, TheMapGivesOnlyTheBubblesItDrewWithTheirSizesAndColours) {
    // A threshold between the sizes holds some lines back.
    SetCtrlVal(panelhandle, PANEL_THRESHOLD, 0.006);
    redrawIn(5);
    const int drawnCount = env::geti(PANEL_MW_SHOWN) + env::geti(PANEL_IR_SHOWN);
    // With nothing held back or nothing drawn, the test could not tell a filtered file from a full
    // one.
    ASSERT_GT(env::geti(PANEL_NOT_SHOWN), 0);
    ASSERT_GT(drawnCount, 0);
    const auto ovals = seam::ovals(panelhandle, PANEL_GRAPH);
    // The loop below pairs bubble n with file row n + 1, so the counts must agree first.
    ASSERT_EQ(ovals.size(), static_cast<std::size_t>(drawnCount));

    const QString path = dir.filePath("map.csv");
    ASSERT_TRUE(saveData(path));
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    const auto rows = parseCsv(path);
    ASSERT_EQ(rows.size(), 1u + ovals.size());
    Row mapHeader = tableHeader();
    mapHeader.push_back("Size");
    mapHeader.push_back("Colour");
    EXPECT_EQ(rows[0], mapHeader);
    for (std::size_t n = 0; n < ovals.size(); ++n) {
        const Row& r = rows[n + 1];
        ASSERT_EQ(r.size(), mapHeader.size());
        // As lines are left out, the position in the file does not give the table row; the first
        // field does. A field of 7 means table row 6.
        const int i = std::stoi(r[0]) - 1;
        const auto at = static_cast<std::size_t>(i);
        expectLine(r, *table, i);
        EXPECT_LT(std::fabs(table->res[at]), 0.006) << "a line above the threshold was saved";
        // The bubble the map drew for that line: same place, same size, same colour.
        EXPECT_DOUBLE_EQ(ovals[n].rect.center().x(), table->qn_run(0)[at]);
        // SetUp chose positions 0 and 1 for the two axes, so x is checked against run 0 and y
        // against run 1.
        EXPECT_DOUBLE_EQ(ovals[n].rect.center().y(), table->qn_run(1)[at]);
        EXPECT_NEAR(std::stod(r[mapHeader.size() - 2]), ovals[n].rect.width(), 1e-12);
        // Room for the hash sign, six digits and the terminator. The mask keeps the low 24 bits,
        // so the number cannot need more than six digits.
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%06x", ovals[n].color & 0xFFFFFF);
        EXPECT_EQ(r[mapHeader.size() - 1], colour);
    }
}

TEST_F(SaveData, ReplacesAnExistingFileAndSaysWhyWhenItCannotWrite) {
    redrawIn(0);
    const QString path = dir.filePath("old.csv");
    env::writeFile(path, std::string(100000, 'x'));
    bool asked = false;
    // Armed before saveData, as the question opens while the file dialog is still being answered.
    // The two waiting answers look for different dialog types, so neither takes the other's.
    env::answerModal<QMessageBox>(
        [](QMessageBox* box) { QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton); }, &asked);
    ASSERT_TRUE(saveData(path));
    EXPECT_TRUE(asked) << "replacing a file was not confirmed";
    const auto rows = parseCsv(path);
    ASSERT_EQ(rows.size(), 1u + static_cast<std::size_t>(table->rows));
    EXPECT_EQ(rows[0], tableHeader());

    // A folder that is not there: the message names the file and the reason.
    const QString missing = dir.filePath("gone/lines.csv");
    // The folder exists while the dialog opens and is removed just before the name is accepted, so
    // that the failure comes at the end of the save.
    ASSERT_TRUE(QDir(dir.path()).mkdir("gone"));
    bool seen = false;
    env::answerModal<QFileDialog>(
        [&](QFileDialog* d) {
            QDir(dir.filePath("gone")).removeRecursively();
            env::acceptFileDialog(d, missing);
        },
        &seen);
    QTest::mouseClick(env::sessionButton("saveDataButton"), Qt::LeftButton);
    ASSERT_TRUE(seen);
    // If the dialog turns the name down itself, no write is tried and there is no message to
    // check.
    if (seam::messages().empty()) GTEST_SKIP() << "the dialog refused the missing folder itself";
    const std::string text = seam::messages().front().text;
    EXPECT_NE(text.find(missing.toStdString()), std::string::npos) << text;
    EXPECT_FALSE(QFile::exists(missing));
}

// The save path's dialog gives a name typed without an extension the one of the file type shown.
TEST_F(SaveData, ANameWithoutExtensionIsSavedAsCsv) {
    redrawIn(0);
    ASSERT_TRUE(saveData(dir.filePath("bare")));
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    // The extension must be part of the name written, with no second file under the bare name.
    EXPECT_FALSE(QFile::exists(dir.filePath("bare")));
    const auto rows = parseCsv(dir.filePath("bare.csv"));
    ASSERT_EQ(rows.size(), 1u + static_cast<std::size_t>(table->rows));
    EXPECT_EQ(rows[0], tableHeader());
}

TEST_F(SaveData, AGraphWithoutLinesHasNothingToSave) {
    // Quantum numbers per state changed since the load: the plot against position A draws nothing.
    SetCtrlVal(panelhandle, PANEL_NQN, 2);
    redrawIn(3);
    // The count goes back to 3 without a redraw, so the graph stays empty although the setting
    // fits the data again.
    SetCtrlVal(panelhandle, PANEL_NQN, 3);
    ASSERT_EQ(seam::graphCount(panelhandle, PANEL_GRAPH), 0);
    bool seen = false;
    // Should a dialog open after all, it is rejected so that the test fails instead of hanging.
    // The wait of 300 ms is 30 polls of 10 ms.
    env::answerModal<QFileDialog>([](QFileDialog* d) { d->reject(); }, &seen, "", 300);
    QTest::mouseClick(env::sessionButton("saveDataButton"), Qt::LeftButton);
    EXPECT_FALSE(seen) << "a file was asked for with nothing to save";
    ASSERT_EQ(seam::messages().size(), 1u);
    EXPECT_NE(seam::messages().front().text.find("Nothing to save"), std::string::npos);
}

} // namespace
