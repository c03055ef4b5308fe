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
#include "panel.h"
#include "seam.h"
#include "store.h"

namespace {

using Row = std::vector<std::string>;

std::vector<Row> parseCsv(const QString& path) {
    std::vector<Row> rows;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return rows;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        Row r;
        for (const QByteArray& field : line.split(',')) r.push_back(field.toStdString());
        rows.push_back(r);
    }
    return rows;
}

// Clicks "Save data as…" and names the file in its dialog; false when no dialog came.
bool saveData(const QString& path) {
    bool seen = false;
    env::answerModal<QFileDialog>([path](QFileDialog* d) { env::acceptFileDialog(d, path); }, &seen);
    QTest::mouseClick(env::sessionButton("saveDataButton"), Qt::LeftButton);
    return seen;
}

void redrawIn(int mode) {
    SetCtrlVal(panelhandle, PANEL_PLOTMODE, mode);
    Change_X(panelhandle, PANEL_PLOTMODE, EVENT_COMMIT, nullptr, 0, 0);
}

class SaveData : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        seam::reset();
        seam::captureMessages(true);
        SetCtrlVal(panelhandle, PANEL_NQN, 3);
        SetCtrlVal(panelhandle, PANEL_QN_A, 0);
        SetCtrlVal(panelhandle, PANEL_QN_B, 1);
        SetCtrlVal(panelhandle, PANEL_THRESHOLD, 1e9);
        SetCtrlVal(panelhandle, PANEL_SIDE, 0);
        SetCtrlVal(panelhandle, PANEL_SCALE, 1.0);
        env::loadThroughButton(FIXTURE_DIR "/two_iterations.fit");
        ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
        // The second iteration, which the load's limit now allows.
        SetCtrlVal(panelhandle, PANEL_ITERATION, 2);
        ASSERT_EQ(env::geti(PANEL_ITERATION), 2);
        table = store_table(1);
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override {
        SetCtrlVal(panelhandle, PANEL_THRESHOLD, 1e9);
        redrawIn(0);
    }
    QTemporaryDir dir;
    const FitTable* table = nullptr;
};

const Row header = {"iteration",     "row",     "up1",      "up2",       "up3",  "lo1",
                    "lo2",           "lo3",     "exp_freq", "calc_freq", "diff", "exp_err",
                    "diff_over_err", "est_err", "wt",       "used",      "x",    "y"};

struct ModeCase {
    int mode;
    const char* name;
};

class SaveDataModes : public SaveData, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SaveDataModes, EveryLineOfTheIterationWithWhereTheGraphPutsIt) {
    const int mode = GetParam().mode;
    redrawIn(mode);
    const QString path = dir.filePath("lines.csv");
    ASSERT_TRUE(saveData(path));
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    const auto rows = parseCsv(path);
    ASSERT_EQ(rows.size(), 1u + static_cast<std::size_t>(table->rows));
    EXPECT_EQ(rows[0], header);
    for (int i = 0; i < table->rows; ++i) {
        const Row& r = rows[static_cast<std::size_t>(i) + 1];
        ASSERT_EQ(r.size(), header.size());
        const auto at = static_cast<std::size_t>(i);
        EXPECT_EQ(r[0], "2");
        EXPECT_EQ(r[1], std::to_string(i + 1));
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(std::stoi(r[2 + static_cast<std::size_t>(k)]), table->qn_run(k)[at]);
        EXPECT_EQ(std::stod(r[8]), table->mfs[at]);
        EXPECT_EQ(std::stod(r[9]), table->cfs[at]);
        EXPECT_EQ(std::stod(r[10]), table->res[at]);
        EXPECT_EQ(std::stod(r[11]), table->unc[at]);
        EXPECT_DOUBLE_EQ(std::stod(r[12]), table->res[at] / table->unc[at]);
        EXPECT_EQ(r[15], "1");
        const double x = mode == 0 ? table->mfs[at] : table->qn_run(mode == 3 ? 0 : 1)[at];
        EXPECT_EQ(std::stod(r[16]), x) << "row " << i + 1;
        EXPECT_EQ(std::stod(r[17]), table->res[at]);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, SaveDataModes,
                         ::testing::Values(ModeCase{0, "frequency"}, ModeCase{3, "qn_a"},
                                           ModeCase{4, "qn_b"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveData, TheMapGivesOnlyTheBubblesItDrewWithTheirSizesAndColours) {
    // A threshold between the sizes holds some lines back.
    SetCtrlVal(panelhandle, PANEL_THRESHOLD, 0.006);
    redrawIn(5);
    const int drawnCount = env::geti(PANEL_MW_SHOWN) + env::geti(PANEL_IR_SHOWN);
    ASSERT_GT(env::geti(PANEL_NOT_SHOWN), 0);
    ASSERT_GT(drawnCount, 0);
    const auto ovals = seam::ovals(panelhandle, PANEL_GRAPH);
    ASSERT_EQ(ovals.size(), static_cast<std::size_t>(drawnCount));

    const QString path = dir.filePath("map.csv");
    ASSERT_TRUE(saveData(path));
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    const auto rows = parseCsv(path);
    ASSERT_EQ(rows.size(), 1u + ovals.size());
    Row mapHeader = header;
    mapHeader.push_back("size");
    mapHeader.push_back("colour");
    EXPECT_EQ(rows[0], mapHeader);
    for (std::size_t n = 0; n < ovals.size(); ++n) {
        const Row& r = rows[n + 1];
        ASSERT_EQ(r.size(), mapHeader.size());
        const auto at = static_cast<std::size_t>(std::stoi(r[1]) - 1);
        EXPECT_LT(std::fabs(table->res[at]), 0.006) << "a line above the threshold was saved";
        EXPECT_EQ(std::stod(r[16]), table->qn_run(0)[at]);
        EXPECT_EQ(std::stod(r[17]), table->qn_run(1)[at]);
        EXPECT_NEAR(std::stod(r[18]), ovals[n].rect.width(), 1e-12);
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%06x", ovals[n].color & 0xFFFFFF);
        EXPECT_EQ(r[19], colour);
        EXPECT_DOUBLE_EQ(ovals[n].rect.center().x(), table->qn_run(0)[at]);
    }
}

TEST_F(SaveData, ReplacesAnExistingFileAndSaysWhyWhenItCannotWrite) {
    redrawIn(0);
    const QString path = dir.filePath("old.csv");
    env::writeFile(path, std::string(100000, 'x'));
    bool asked = false;
    env::answerModal<QMessageBox>(
        [](QMessageBox* box) { QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton); }, &asked);
    ASSERT_TRUE(saveData(path));
    EXPECT_TRUE(asked) << "replacing a file was not confirmed";
    const auto rows = parseCsv(path);
    ASSERT_EQ(rows.size(), 1u + static_cast<std::size_t>(table->rows));
    EXPECT_EQ(rows[0], header);

    // A folder that is not there: the message names the file and the reason.
    const QString missing = dir.filePath("gone/lines.csv");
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
    if (seam::messages().empty()) GTEST_SKIP() << "the dialog refused the missing folder itself";
    const std::string text = seam::messages().front().text;
    EXPECT_NE(text.find(missing.toStdString()), std::string::npos) << text;
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(SaveData, AGraphWithoutLinesHasNothingToSave) {
    // Quantum numbers per state changed since the load: the plot against position A draws nothing.
    SetCtrlVal(panelhandle, PANEL_NQN, 2);
    redrawIn(3);
    SetCtrlVal(panelhandle, PANEL_NQN, 3);
    ASSERT_EQ(seam::graphCount(panelhandle, PANEL_GRAPH), 0);
    bool seen = false;
    env::answerModal<QFileDialog>([](QFileDialog* d) { d->reject(); }, &seen, "", 300);
    QTest::mouseClick(env::sessionButton("saveDataButton"), Qt::LeftButton);
    EXPECT_FALSE(seen) << "a file was asked for with nothing to save";
    ASSERT_EQ(seam::messages().size(), 1u);
    EXPECT_NE(seam::messages().front().text.find("Nothing to save"), std::string::npos);
}

} // namespace
