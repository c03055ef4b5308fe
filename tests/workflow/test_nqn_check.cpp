// SPDX-License-Identifier: GPL-3.0-or-later
// A listing read with a count of quantum numbers per state its rows do not fit: the status line's
// warning and "Read again with N", through the real window.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <set>
#include <string>

#include "corpus.h"
#include "display.h"
#include "env.h"
#include "host.h"
#include "lines_order.h"
#include "load_file.h"
#include "panel.h"
#include "seam.h"
#include "store.h"

using namespace inspect;

namespace {

const std::string fixture = std::string(FIXTURE_DIR) + "/two_qn.fit";

QPushButton* read_again() {
    return env::window()->findChild<QPushButton*>("nqnReadAgainButton");
}

QString status() {
    return QString::fromStdString(env::gets(PANEL_STATUS));
}

// What the lines table shows in `column` (upper or lower quantum numbers), one entry per row.
std::multiset<std::string> shown(LineColumn column) {
    std::multiset<std::string> cells;
    auto* table = env::window()->findChild<QTableView*>("linesTable");
    if (!table || !table->model()) return cells;
    const QAbstractItemModel* m = table->model();
    for (int r = 0; r < m->rowCount(); ++r)
        cells.insert(m->index(r, static_cast<int>(column)).data().toString().toStdString());
    return cells;
}

int storedQnPerState() {
    const FitTable* t = store_table(0);
    return t && t->rows > 0 ? table_dqn(*t) : -1;
}

class NqnCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        seam::reset();
        seam::captureMessages(true);
        SetCtrlVal(panelhandle, PANEL_PLOTMODE, 0);
        SetCtrlVal(panelhandle, PANEL_ITERATION, 1);
        SetCtrlVal(panelhandle, PANEL_AUTOSCALE, 1);
    }
    void loadWith(int nqn, const std::string& path) { env::load_with(nqn, path); }
};

const QString misread =
    QStringLiteral("Its rows fit 2 quantum numbers per state, not the 3 it was read with");

TEST_F(NqnCheck, WrongCountWarnsAndReadAgainReadsTheRowsRight) {
    loadWith(3, fixture);
    // Read as the user asked, and said to be wrong; the count is not changed behind their back.
    EXPECT_EQ(env::geti(PANEL_NQN), 3);
    EXPECT_EQ(storedQnPerState(), 3);
    EXPECT_TRUE(status().startsWith(misread)) << status().toStdString();
    EXPECT_EQ(shown(LineColumn::upper).count("1 1 1"), 2u);
    ASSERT_NE(read_again(), nullptr);
    ASSERT_TRUE(read_again()->isVisible());
    EXPECT_EQ(read_again()->text(), QStringLiteral("Read again with 2"));

    // Another redraw keeps the warning first.
    SetCtrlVal(panelhandle, PANEL_PLOTMODE, 5);
    Change_X(panelhandle, PANEL_PLOTMODE, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_TRUE(status().startsWith(misread)) << status().toStdString();
    EXPECT_TRUE(read_again()->isVisible());

    const auto before = drawn.loads;
    QTest::mouseClick(read_again(), Qt::LeftButton);
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    EXPECT_EQ(drawn.loads, before + 1);
    EXPECT_EQ(env::geti(PANEL_NQN), 2);
    EXPECT_EQ(storedQnPerState(), 2);
    EXPECT_EQ(std::string(fitpath), fixture);
    EXPECT_FALSE(status().contains(QStringLiteral("Its rows fit"))) << status().toStdString();
    EXPECT_FALSE(read_again()->isVisible());
    EXPECT_EQ(shown(LineColumn::upper),
              (std::multiset<std::string>{"1 1", "1 1", "3 3", "3 3", "5 5", "13 12"}));
    EXPECT_EQ(shown(LineColumn::lower),
              (std::multiset<std::string>{"1 0", "1 2", "3 2", "3 4", "5 4", "11 12"}));
}

// A count changed after the load applies only when the listing is read again: every plot mode says so
// (the map and the quantum-number plots in the redraw's own words), and the button reads it with it.
TEST_F(NqnCheck, ACountChangedAfterTheLoadAsksForANewReading) {
    loadWith(2, fixture);
    ASSERT_FALSE(read_again()->isVisible());
    const QString changed = QStringLiteral("Quantum numbers per state is 1, but the listing was read with 2");
    SetCtrlVal(panelhandle, PANEL_NQN, 1);
    ASSERT_TRUE(host::commit_control(panelhandle, PANEL_NQN));
    EXPECT_TRUE(status().startsWith(changed)) << status().toStdString();
    EXPECT_TRUE(read_again()->isVisible());
    EXPECT_EQ(read_again()->text(), QStringLiteral("Read again with 1"));

    SetCtrlVal(panelhandle, PANEL_PLOTMODE, 5);
    ASSERT_TRUE(host::commit_control(panelhandle, PANEL_PLOTMODE));
    EXPECT_FALSE(status().contains(changed)) << status().toStdString();
    EXPECT_TRUE(status().contains(QStringLiteral("but the listing was loaded with 2: load it again")))
        << status().toStdString();
    EXPECT_TRUE(read_again()->isVisible());

    // Back to the count it was read with: nothing to say.
    SetCtrlVal(panelhandle, PANEL_NQN, 2);
    ASSERT_TRUE(host::commit_control(panelhandle, PANEL_NQN));
    EXPECT_FALSE(read_again()->isVisible());
    EXPECT_FALSE(status().contains(QStringLiteral("load it again"))) << status().toStdString();

    SetCtrlVal(panelhandle, PANEL_PLOTMODE, 0);
    ASSERT_TRUE(host::commit_control(panelhandle, PANEL_PLOTMODE));
    SetCtrlVal(panelhandle, PANEL_NQN, 1);
    ASSERT_TRUE(host::commit_control(panelhandle, PANEL_NQN));
    const auto before = drawn.loads;
    QTest::mouseClick(read_again(), Qt::LeftButton);
    EXPECT_EQ(drawn.loads, before + 1);
    EXPECT_EQ(storedQnPerState(), 1);
    EXPECT_FALSE(status().contains(changed)) << status().toStdString();
}

TEST_F(NqnCheck, ACountTooLowIsNamedAsWell) {
    loadWith(1, fixture);
    EXPECT_TRUE(status().startsWith(
        QStringLiteral("Its rows fit 2 quantum numbers per state, not the 1 it was read with")))
        << status().toStdString();
    ASSERT_NE(read_again(), nullptr);
    EXPECT_TRUE(read_again()->isVisible());
    EXPECT_EQ(env::geti(PANEL_NQN), 1);
}

// A read again that is refused (the file is gone) says why and leaves the count and what is shown.
TEST_F(NqnCheck, ReadAgainOfAFileThatIsGoneKeepsTheCount) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath("two_qn.fit");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(fixture), copy));
    loadWith(3, copy.toStdString());
    ASSERT_NE(read_again(), nullptr);
    ASSERT_TRUE(read_again()->isVisible());
    ASSERT_TRUE(QFile::remove(copy));
    QTest::mouseClick(read_again(), Qt::LeftButton);
    ASSERT_EQ(seam::messages().size(), 1u);
    EXPECT_NE(seam::messages().front().text.find("two_qn.fit"), std::string::npos);
    EXPECT_EQ(env::geti(PANEL_NQN), 3);
    EXPECT_EQ(storedQnPerState(), 3);
    EXPECT_TRUE(read_again()->isVisible());
}

// Every real listing the load reads: no warning with its own count, and its own count named with
// another.
TEST_F(NqnCheck, RealListingsWarnOnlyWithAnotherCount) {
    const std::filesystem::path dir = corpus::corpus_dir();
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no " << dir;
    ASSERT_NE(read_again(), nullptr);
    for (const corpus::Listing& l : corpus::listings) {
        const std::string path = (dir / l.file).string();
        SCOPED_TRACE(l.file);
        loadWith(l.dqn, path);
        EXPECT_FALSE(status().contains(QStringLiteral("Its rows fit"))) << status().toStdString();
        EXPECT_FALSE(read_again()->isVisible());
        loadWith(l.dqn + 1, path);
        EXPECT_TRUE(status().startsWith(QStringLiteral("Its rows fit %1 quantum number").arg(l.dqn)))
            << status().toStdString();
        EXPECT_TRUE(read_again()->isVisible());
        EXPECT_EQ(read_again()->text(), QStringLiteral("Read again with %1").arg(l.dqn));
    }
}

} // namespace
