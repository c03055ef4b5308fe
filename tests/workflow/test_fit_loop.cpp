// SPDX-License-Identifier: GPL-3.0-or-later
// The whole loop with the real fitting program, through the window: remove the worst line, run the fit
// (the change saved first), compare the new run with the one before, then loosen the next worst line
// and run again.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "display.h"
#include "env.h"
#include "fit_loop.h"
#include "fit_program.h"
#include "hub.h"
#include "line_changes.h"
#include "panel.h"
#include "run_fit.h"
#include "runs.h"
#include "runs_view.h"
#include "seam.h"
#include "settings.h"
#include "status.h"
#include "store.h"

namespace {

namespace fs = std::filesystem;

QByteArray bytes_of(const fs::path& p) {
    QFile f(QString::fromStdString(p.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QByteArray> lines_of(const QByteArray& b) {
    return b.split('\n');
}

// What names a line whatever its number: its quantum numbers and measured frequency.
using LineKey = std::tuple<std::vector<int>, double>;
std::multiset<LineKey> lines_in(const FitTable& t) {
    std::multiset<LineKey> out;
    const int n = table_dqn(t);
    for (int i = 0; i < t.rows; ++i) {
        std::vector<int> qn;
        for (int k = 0; k < 2 * n; ++k) qn.push_back(t.qn_run(k)[i]);
        out.insert({qn, t.mfs[static_cast<std::size_t>(i)]});
    }
    return out;
}

QTableView* lines_table() {
    return env::window()->findChild<QTableView*>("linesTable");
}

bool run_and_wait() {
    inspect::RunFit* runner = inspect::run_fit();
    QSignalSpy ended(runner, &inspect::RunFit::ended);
    QTest::mouseClick(env::window()->findChild<QPushButton*>("runFitButton"), Qt::LeftButton);
    if (ended.isEmpty() && !ended.wait(60000)) return false;
    return ended.size() == 1 && ended.front().front().toBool();
}

TEST(FitLoop, RemoveTheWorstLineRunCompareThenLoosenAnotherAndRunAgain) {
    FIT_PROGRAM_OR_SKIP();
    seam::reset();
    seam::captureMessages(true);
    // Other tests set hooks of their own on the same window's parts.
    inspect::join_fit_loop();
    const fs::path dir = fit_program::copy_inputs("csf");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(fit_program::run(dir, "csf"), 0);
    const fs::path lin = dir / "csf.lin";
    const QByteArray original = bytes_of(lin);
    const QString kept_program = inspect::Settings().fit_program();
    inspect::Settings().set_fit_program(QString::fromStdString(fit_program::program().string()));
    env::load_with(3, (dir / "csf.fit").string());

    // A first run from the window: the fit as the inputs give it.
    ASSERT_TRUE(run_and_wait()) << (seam::messages().empty() ? "" : seam::messages().front().text);
    const std::multiset<LineKey> before = lines_in(*inspect::hub()->table());
    const int rows_before = inspect::hub()->table()->rows;

    // The worst line (first in the table), removed with Delete; Run fit saves it first, asking once.
    env::window()->activateWindow();
    QTableView* table = lines_table();
    ASSERT_NE(table, nullptr);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(0, 0)).center());
    table->setFocus();
    const int worst = table->model()->index(0, 0).data().toInt();
    const FitTable& shown = *inspect::hub()->table();
    int worst_row = -1;
    for (int i = 0; i < shown.rows; ++i)
        if (shown.line_number(i) == worst) worst_row = i;
    ASSERT_GE(worst_row, 0);
    std::vector<int> worst_qn;
    for (int k = 0; k < 2 * table_dqn(shown); ++k) worst_qn.push_back(shown.qn_run(k)[worst_row]);
    const LineKey removed{worst_qn, shown.mfs[static_cast<std::size_t>(worst_row)]};
    QTest::keyClick(table, Qt::Key_Delete);
    ASSERT_TRUE(inspect::line_list_session()->has_pending());
    bool asked = false;
    env::answerModal<QMessageBox>([](QMessageBox* m) { m->button(QMessageBox::Save)->click(); }, &asked,
                                  "saveBeforeRunBox");
    ASSERT_TRUE(run_and_wait()) << (seam::messages().empty() ? "" : seam::messages().front().text);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(inspect::line_list_session()->has_pending());

    // The new fit lacks exactly that line.
    std::multiset<LineKey> expected = before;
    expected.erase(expected.find(removed));
    EXPECT_EQ(inspect::hub()->table()->rows, rows_before - 1);
    EXPECT_TRUE(lines_in(*inspect::hub()->table()) == expected);
    // The line list differs from the original by that record alone; the removed list holds it.
    QList<QByteArray> want = lines_of(original);
    const QByteArray record = want.at(worst - 1);
    want.removeAt(worst - 1);
    EXPECT_EQ(lines_of(bytes_of(lin)), want);
    EXPECT_TRUE(bytes_of(dir / "csf.removed.lin").contains(record.trimmed()));
    EXPECT_EQ(bytes_of(dir / "csf.lin.bak"), original);

    // Two runs kept, the second naming its change; compared with the first, the removed line is named.
    inspect::RunsView* view = inspect::runs_keeper()->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->table()->rowCount() == 2; }, 5000))
        << view->table()->rowCount();
    const QStringList runs = QDir(QString::fromStdString((dir / "csf.runs").string()))
                                 .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    ASSERT_EQ(runs.size(), 2);
    ASSERT_TRUE(inspect::runs_keeper()->compare_with_file(
        QString::fromStdString((dir / "csf.runs" / runs.front().toStdString() / "csf.fit").string())));
    auto* comparison = env::window()->findChild<inspect::ComparisonView*>("comparisonView");
    ASSERT_NE(comparison, nullptr);
    int named = 0;
    for (int r = 0; r < comparison->lines_model()->rowCount(); ++r) {
        const inspect::LineDifference& d = comparison->lines_model()->row(r);
        if (d.change == inspect::LineChange::removed) {
            ++named;
            EXPECT_EQ(d.line, worst);
        }
    }
    EXPECT_EQ(named, 1);

    inspect::hub()->comparison().set_on(false);

    // Ten times the uncertainty of the line now worst, run again: its record says so in its own
    // columns, and the new fit took it. The lines tab in front again, as the fitter goes back to it.
    for (QDockWidget* d : env::window()->findChildren<QDockWidget*>())
        if (d->objectName() == "view_linesView") d->raise();
    QApplication::processEvents();
    // The message box took the window's activation, which the offscreen platform does not give back.
    QApplication::setActiveWindow(env::window());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(0, 0)).center());
    table->setFocus();
    const int next = table->model()->index(0, 0).data().toInt();
    const FitTable& now = *inspect::hub()->table();
    int next_row = -1;
    for (int i = 0; i < now.rows; ++i)
        if (now.line_number(i) == next) next_row = i;
    ASSERT_GE(next_row, 0);
    const double unc = now.unc[static_cast<std::size_t>(next_row)];
    const QByteArray old_record = lines_of(bytes_of(lin)).at(next - 1);
    QTest::keyClick(table, Qt::Key_Asterisk);
    ASSERT_TRUE(inspect::line_list_session()->has_pending()) << inspect::status_line()->text().toStdString();
    asked = false;
    env::answerModal<QMessageBox>([](QMessageBox* m) { m->button(QMessageBox::Save)->click(); }, &asked,
                                  "saveBeforeRunBox");
    ASSERT_TRUE(run_and_wait()) << (seam::messages().empty() ? "" : seam::messages().front().text);
    EXPECT_TRUE(asked);
    const QByteArray new_record = lines_of(bytes_of(lin)).at(next - 1);
    EXPECT_NE(new_record, old_record);
    // Only the uncertainty's text changed: the quantum numbers and the frequency stay as they were.
    EXPECT_EQ(new_record.left(36), old_record.left(36));
    EXPECT_DOUBLE_EQ(new_record.mid(36).simplified().split(' ').at(1).toDouble(), 10 * unc);
    const FitTable& refit = *inspect::hub()->table();
    int refit_row = -1;
    for (int i = 0; i < refit.rows; ++i)
        if (refit.line_number(i) == next) refit_row = i;
    ASSERT_GE(refit_row, 0);
    EXPECT_DOUBLE_EQ(refit.unc[static_cast<std::size_t>(refit_row)], 10 * unc);

    inspect::Settings().set_fit_program(kept_program);
    fs::remove_all(dir);
}

} // namespace
