// SPDX-License-Identifier: GPL-3.0-or-later
// The line list beside a listing the real fitting program wrote: its records beside the rows, lines
// removed or given a new uncertainty from the lines table, undone, and saved with the old file kept.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <qcustomplot.h>
#include <QDate>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QUndoStack>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app.h"
#include "display.h"
#include "env.h"
#include "fit_program.h"
#include "host.h"
#include "hub.h"
#include "line_changes.h"
#include "line_edit.h"
#include "line_list.h"
#include "load_file.h"
#include "panel.h"
#include "seam.h"
#include "status.h"

using inspect::line_list_session;

namespace {

// Looks the table up by object name on each call, so no pointer to it is held between tests. The
// callers use the result without a null check, so the window and its table must exist first.
QTableView* lines_table() {
    return env::window()->findChild<QTableView*>("linesTable");
}

// A file that cannot be opened gives the same empty array as an empty file. A check that two files
// are equal would pass if both were unreadable, which is why fit_and_load insists that `original`
// is not empty.
QByteArray bytes_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The section of the lines table titled `title`, or -1.
int column_titled(const QString& title) {
    // Columns are found by title because their set varies: "Record" is there only when some line
    // fails to match its record. Tests use -1 as proof that a column is absent.
    const QAbstractItemModel* m = lines_table()->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == title) return c;
    return -1;
}

// The text of view row r in the column titled `title`.
QString cell(int r, const QString& title, int role = Qt::DisplayRole) {
    // A missing column reads as an empty string, so an expected "" also passes when there is no
    // such column. Where that matters, check column_titled first.
    const int c = column_titled(title);
    return c < 0 ? QString() : lines_table()->model()->index(r, c).data(role).toString();
}

// Selects view rows `rows` of the lines table by clicking, as a user would (Ctrl for more), and gives it
// the keyboard.
void choose_rows(const std::vector<int>& rows) {
    QTableView* t = lines_table();
    env::window()->activateWindow();
    // A menu another test popped up can stay the active window offscreen, hidden as it is.
    if (QApplication::activeWindow() != env::window()) QApplication::setActiveWindow(env::window());
    // A failed ASSERT leaves only this helper, not the test that called it, which then runs on
    // with the selection as it was.
    ASSERT_TRUE(QTest::qWaitForWindowActive(env::window()));
    bool first = true;
    for (int r : rows) {
        const QModelIndex at = t->model()->index(r, 0);
        // The click goes to viewport coordinates, so the row must be scrolled into view before
        // visualRect is asked for its place. Otherwise the click would land outside the viewport.
        t->scrollTo(at);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                          t->visualRect(at).center());
        first = false;
    }
    // The key clicks that follow are meant for the table's commands, and the graph takes the same
    // keys, so the focus decides which of the two acts.
    t->setFocus();
}

QAction* action(const char* name) {
    return env::window()->findChild<QAction*>(name);
}

// The view row of line number n.
int view_row_of_line(int n) {
    // The table is sorted, so a view row says nothing of the line number. Column 0 shows that
    // number, counted from 1, and is searched again at each use because a row found earlier may
    // have moved.
    const QAbstractItemModel* m = lines_table()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toInt() == n) return r;
    return -1;
}

// Fixture for tests that share one window and one line list session. SetUp and TearDown bring both
// back to a known state, and fit_and_load gives each test its own copy of the input files, so a
// save never touches the examples themselves.
class LineList : public ::testing::Test {
  protected:
    void SetUp() override {
        seam::reset();
        seam::captureMessages(true);
        // The lines tab in front, as a user works in it (another test may have left another there).
        for (QDockWidget* d : env::window()->findChildren<QDockWidget*>())
            if (d->objectName() == "view_linesView") d->raise();
        // And the window active: a popup of another test may have taken it, which offscreen keeps.
        QApplication::setActiveWindow(env::window());
        // Lets the raised tab and the activated window take effect before the test sends its first
        // click or key.
        QApplication::processEvents();
    }
    void TearDown() override {
        // Nothing pending may ask the next test's load.
        if (inspect::LineListSession* s = line_list_session()) {
            // Clearing a QUndoStack deletes its commands without undoing them, so the changes have
            // to be emptied separately.
            s->undo_stack()->clear();
            s->set_changes({});
        }
        if (!dir.empty()) {
            // A test that stops while the folder is read-only would leave files that remove_all
            // cannot delete, so the owner's rights are added back first.
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add);
            std::filesystem::remove_all(dir);
        }
    }

    // The example input `name` run through the program, and its listing loaded with `nqn`.
    void fit_and_load(const std::string& name, int nqn) {
        // Order matters here: the program runs on the copy, `original` is read after that run, and
        // the listing is loaded last. Later comparisons are thus with the bytes the session itself
        // read.
        dir = fit_program::copy_inputs(name);
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(fit_program::run(dir, name), 0);
        fit = QString::fromStdString((dir / (name + ".fit")).string());
        lin = QString::fromStdString((dir / (name + ".lin")).string());
        original = bytes_of(lin);
        ASSERT_FALSE(original.isEmpty());
        // `nqn` must suit the example: tests that parse the .lin file themselves pass the same
        // number to linelist::parse, 3 for csf and 4 for ch3cn_MeCN.
        env::load_with(nqn, fit.toStdString());
        ASSERT_NE(line_list_session(), nullptr);
        // A session can exist without a list when the .lin file could not be read, and read_error
        // then says why.
        ASSERT_NE(line_list_session()->list(), nullptr) << line_list_session()->read_error().toStdString();
        // A change is applied only to a line whose record matches, so a mismatch here would make
        // the later edits do nothing.
        ASSERT_TRUE(line_list_session()->pairing().all_agree());
    }

    // Empty until fit_and_load or the test itself makes a copy. TearDown relies on that to leave a
    // skipped test alone.
    std::filesystem::path dir;
    QString fit, lin;
    QByteArray original;
};

TEST_F(LineList, EachRowShowsItsRecordsCommentAndText) {
    FIT_PROGRAM_OR_SKIP();
    fit_and_load("o2_1and3", 2);
    const int r = view_row_of_line(1);
    ASSERT_GE(r, 0);
    EXPECT_EQ(cell(r, "Comment"), "Knight & Gordy; MYT2005");
    // The tooltip of the same cell holds what the column has no room for: the record's number, its
    // file and its text with the original spacing.
    const QString tip = cell(r, "Comment", Qt::ToolTipRole);
    EXPECT_TRUE(tip.contains("Record 1 of o2_1and3.lin")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("118750.3410     .006 /Knight & Gordy; MYT2005")) << tip.toStdString();
    // Everything matches: no column of mismatches, nothing said of them.
    EXPECT_EQ(column_titled("Record"), -1);
    EXPECT_FALSE(inspect::status_line()->text().contains("do not match"));
}

TEST_F(LineList, ADeleteInTheTableRemovesTheWorstLineAndTheSaveKeepsTheOldFile) {
    FIT_PROGRAM_OR_SKIP();
    fit_and_load("csf", 3);
    // The table opens sorted worst first.
    const int worst = lines_table()->model()->index(0, 0).data().toInt();
    choose_rows({0});
    QTest::keyClick(lines_table(), Qt::Key_Delete);
    // The key only records a change in the session. The table, the status line and the pending
    // texts all show it while the file stays as it was.
    ASSERT_TRUE(line_list_session()->has_pending());
    EXPECT_EQ(cell(view_row_of_line(worst), "Change"), "removed");
    EXPECT_TRUE(inspect::status_line()->text().contains("1 line change not saved"))
        << inspect::status_line()->text().toStdString();
    EXPECT_EQ(inspect::pending_change_texts(), QStringList{QStringLiteral("line %1 removed").arg(worst)});
    // Nothing is written before the save.
    EXPECT_EQ(bytes_of(lin), original);

    action("saveLineListAction")->trigger();
    // The streamed front() is evaluated only if the check fails, that is when there is a message,
    // so it is never called on an empty list.
    EXPECT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    EXPECT_FALSE(line_list_session()->has_pending());
    EXPECT_EQ(bytes_of(lin + ".bak"), original);
    // The new file is the old one without that record's line, every other byte kept.
    const linelist::LineList before = linelist::parse(original.toStdString(), 3);
    const std::string record = before.lines[before.records[static_cast<std::size_t>(worst - 1)].line].text;
    std::string expected = original.toStdString();
    const std::size_t at = expected.find(record + "\n");
    ASSERT_NE(at, std::string::npos);
    // The extra 1 takes the newline along, so no blank line is left where the record stood.
    expected.erase(at, record.size() + 1);
    EXPECT_EQ(bytes_of(lin).toStdString(), expected);
    // The removed record is kept, dated, and still reads as that record.
    const std::string removed =
        bytes_of(QString::fromStdString((dir / "csf.removed.lin").string())).toStdString();
    // rfind with position 0 finds the text only at the very start, so this checks that the file
    // begins with the record unaltered. The dated note comes after it.
    EXPECT_EQ(removed.rfind(record, 0), 0u) << removed;
    EXPECT_NE(removed.find("/removed " + QDate::currentDate().toString(Qt::ISODate).toStdString()),
              std::string::npos);
    const linelist::LineList back = linelist::parse(removed, 3);
    // One record only: the added note must not be read as a second one.
    ASSERT_EQ(back.records.size(), 1u);
    EXPECT_DOUBLE_EQ(back.records[0].freq, before.records[static_cast<std::size_t>(worst - 1)].freq);
    // The listing is from before the save: the status line says so rather than that it mismatches.
    EXPECT_TRUE(inspect::status_line()->text().contains("run the fit again"))
        << inspect::status_line()->text().toStdString();
}

TEST_F(LineList, TenTimesTheUncertaintyOfABlendMemberGoesToTheWholeBlend) {
    FIT_PROGRAM_OR_SKIP();
    fit_and_load("ch3cn_MeCN", 4);
    const linelist::LineList copy = *line_list_session()->list();
    const linelist::LineList* list = &copy;
    ASSERT_FALSE(list->blends.empty());
    const linelist::Blend b = list->blends.front();
    // Taken from the first member and expected, times ten, of each of them, so the blend's members
    // must start with the same uncertainty.
    const double unc = list->records[static_cast<std::size_t>(b.first)].unc;
    // A blend holds record indexes from 0, while the table shows numbers from 1, hence the + 1.
    choose_rows({view_row_of_line(b.first + 1)});
    QTest::keyClick(lines_table(), Qt::Key_Asterisk);
    for (int k = b.first; k <= b.last; ++k) {
        const linelist::Change* c = line_list_session()->change_of(k);
        ASSERT_NE(c, nullptr) << "line " << k + 1;
        ASSERT_TRUE(c->unc.has_value());
        EXPECT_DOUBLE_EQ(*c->unc, unc * 10);
        EXPECT_FALSE(cell(view_row_of_line(k + 1), "Change").isEmpty());
    }
    EXPECT_TRUE(inspect::status_line()->text().contains("whole blend"))
        << inspect::status_line()->text().toStdString();
    EXPECT_EQ(line_list_session()->changes().size(), static_cast<std::size_t>(b.last - b.first + 1));

    action("saveLineListAction")->trigger();
    EXPECT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    const linelist::LineList after = linelist::parse(bytes_of(lin).toStdString(), 4);
    ASSERT_EQ(after.records.size(), list->records.size());
    for (int k = b.first; k <= b.last; ++k)
        EXPECT_DOUBLE_EQ(after.records[static_cast<std::size_t>(k)].unc, unc * 10);
    // Still one blend, as the program reads it.
    ASSERT_NE(after.blend_of(b.first), nullptr);
    EXPECT_EQ(after.blend_of(b.first)->last, b.last);
}

TEST_F(LineList, EverythingUndoneSavesTheOriginalBytes) {
    FIT_PROGRAM_OR_SKIP();
    fit_and_load("h2coh_plus", 3);
    choose_rows({0, 1});
    QTest::keyClick(lines_table(), Qt::Key_Delete);
    choose_rows({2});
    QTest::keyClick(lines_table(), Qt::Key_Slash);
    QTest::keyClick(lines_table(), Qt::Key_Asterisk);
    QTest::keyClick(lines_table(), Qt::Key_Asterisk);
    // Three lines are changed: the two removed and the one in row 2, where ÷10, ×10, ×10 leaves
    // ×10.
    ASSERT_EQ(line_list_session()->changes().size(), 3u);
    QUndoStack* undo = line_list_session()->undo_stack();
    // One command per key press, not per line: the delete of two rows counts once and the three
    // uncertainty keys once each, which makes 4.
    ASSERT_EQ(undo->count(), 4);
    QTest::keyClick(lines_table(), Qt::Key_Z, Qt::ControlModifier);
    // Undo moves only the index and keeps the command, so that the redo below can bring it back to
    // 4.
    EXPECT_EQ(undo->index(), 3);
    QTest::keyClick(lines_table(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(undo->index(), 4);
    while (undo->canUndo()) QTest::keyClick(lines_table(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(line_list_session()->has_pending());
    EXPECT_EQ(cell(0, "Change"), "");
    QString why;
    // With nothing pending a save counts as a success and leaves the file untouched.
    EXPECT_TRUE(inspect::save_pending_line_changes(env::window(), &why)) << why.toStdString();
    EXPECT_EQ(bytes_of(lin), original);
    // ×10 then ÷10 is no change either; Restore takes back what is left.
    choose_rows({3});
    QTest::keyClick(lines_table(), Qt::Key_Asterisk);
    QTest::keyClick(lines_table(), Qt::Key_Slash);
    // has_pending follows the net changes and not the undo stack: the two keys cancel out, so the
    // line's change is dropped although both were pressed.
    EXPECT_FALSE(line_list_session()->has_pending());
    QTest::keyClick(lines_table(), Qt::Key_Delete);
    ASSERT_TRUE(line_list_session()->has_pending());
    QTest::keyClick(lines_table(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(line_list_session()->has_pending());
    action("saveLineListAction")->trigger();
    EXPECT_EQ(bytes_of(lin), original);
    // A backup is made only when a save has something to write, and none of the saves in this test
    // had.
    EXPECT_FALSE(QFile::exists(lin + ".bak"));
}

TEST_F(LineList, SetUncertaintyTakesATypedValueAndKeepsAnInfraredSign) {
    FIT_PROGRAM_OR_SKIP();
    fit_and_load("ch3cn_MeCN", 4);
    // A copy: the save reads the list again.
    const linelist::LineList copy = *line_list_session()->list();
    const linelist::LineList* list = &copy;
    // The last records are infrared: negative uncertainties, in cm-1.
    const int ir = static_cast<int>(list->records.size()) - 1;
    ASSERT_TRUE(list->records[static_cast<std::size_t>(ir)].infrared());
    choose_rows({view_row_of_line(ir + 1)});
    // Set by answerModal when the dialog turns up. The answer has to be armed before the key is
    // pressed, because a modal dialog holds up the caller until it is closed.
    bool seen = false;
    env::answerModal<QDialog>(
        [](QDialog* d) {
            auto* edit = d->findChild<QLineEdit*>("uncertaintyEdit");
            ASSERT_NE(edit, nullptr);
            // The value is typed without a sign. The button makes 0.0005 into 0.005, and on
            // acceptance the record's negative sign is put back, giving -0.005.
            edit->setText("0.0005");
            QTest::mouseClick(d->findChild<QPushButton*>("timesTenButton"), Qt::LeftButton);
            d->accept();
        },
        &seen, "setUncertaintyDialog");
    QTest::keyClick(lines_table(), Qt::Key_U, Qt::ControlModifier);
    ASSERT_TRUE(seen);
    const linelist::Change* c = line_list_session()->change_of(ir);
    ASSERT_NE(c, nullptr);
    EXPECT_DOUBLE_EQ(*c->unc, -0.005);
    action("saveLineListAction")->trigger();
    const QByteArray now = bytes_of(lin);
    const linelist::LineList after = linelist::parse(now.toStdString(), 4);
    EXPECT_DOUBLE_EQ(after.records[static_cast<std::size_t>(ir)].unc, -0.005);
    // In the record's own columns: the line is as long as it was, the uncertainty written "-.005".
    const std::string was = list->lines[list->records[static_cast<std::size_t>(ir)].line].text;
    const std::string is = after.lines[after.records[static_cast<std::size_t>(ir)].line].text;
    EXPECT_EQ(is.size(), was.size());
    EXPECT_NE(is.find(" -.005"), std::string::npos) << is;
}

TEST_F(LineList, AFailedSaveSaysWhyAndChangesNothing) {
    FIT_PROGRAM_OR_SKIP();
    fit_and_load("csf", 3);
    const QString removed = QString::fromStdString((dir / "csf.removed.lin").string());
    // Each way a file of the save cannot be written: the folder (where this user cannot write there),
    // the backup, the list of removed lines, whose failure comes after the line list was replaced.
    struct Case {
        // `make` puts the obstacle in place and returns whether it really blocks writing. `undo`
        // takes it away and must also work after a `make` that failed halfway.
        const char* name;
        std::function<bool()> make;
        std::function<void()> undo;
    };
    // The lambdas hold references to this test's names and to the fixture, so they may run only
    // within this test. In the last two cases a folder bearing the file's name stands in the way,
    // since a folder cannot be opened for writing as a file.
    const std::vector<Case> cases = {
        {"read-only folder",
         [&] {
             namespace p = std::filesystem;
             // The rights are changed before the user is, as only the owner or root may change
             // them. Group and others keep read and execute, so that the ordinary user can still
             // enter the folder and read the list.
             p::permissions(dir, p::perms::owner_read | p::perms::owner_exec | p::perms::group_read |
                                     p::perms::group_exec | p::perms::others_read | p::perms::others_exec);
             // Root writes anywhere: the save then runs as an ordinary user would.
             if (geteuid() == 0 && seteuid(65534) != 0) return false;
             // Tries an actual write instead of relying on the permission bits. If the folder is
             // still writable, the case does not count as set up.
             QFile probe(QString::fromStdString((dir / "probe").string()));
             const bool writable = probe.open(QIODevice::WriteOnly);
             if (writable) probe.remove();
             return !writable;
         },
         [&] {
             // seteuid leaves the real user as root, which is how this sees that there is a way
             // back and may take it. It comes before the permissions, which the ordinary user
             // could not restore.
             if (getuid() == 0 && geteuid() != 0 && seteuid(0) != 0) ADD_FAILURE() << "cannot be root again";
             std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                          std::filesystem::perm_options::add);
         }},
        {"backup in the way", [&] { return QDir().mkdir(lin + ".bak"); },
         [&] { QDir().rmdir(lin + ".bak"); }},
        {"removed list in the way", [&] { return QDir().mkdir(removed); }, [&] { QDir().rmdir(removed); }},
    };
    choose_rows({0});
    QTest::keyClick(lines_table(), Qt::Key_Delete);
    ASSERT_TRUE(line_list_session()->has_pending());
    int tried = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.make()) {
            // A `make` that returned false may already have changed the rights or the user, so it
            // is undone too.
            c.undo();
            continue;
        }
        ++tried;
        // Drops the messages of the case before, so that the count of 1 below is for this save
        // alone.
        seam::reset();
        seam::captureMessages(true);
        action("saveLineListAction")->trigger();
        // Undone before any check: a failed ASSERT would otherwise leave the test as another user
        // with a read-only folder. The obstacle must also be gone before the test looks for a
        // .bak, or it would find the folder standing in for it.
        c.undo();
        ASSERT_EQ(seam::messages().size(), 1u);
        const std::string text = seam::messages().front().text;
        EXPECT_NE(text.find("The line list could not be saved to"), std::string::npos) << text;
        // In the last case the list had already been replaced when the failure came, so this also
        // checks that the old content was put back.
        EXPECT_EQ(bytes_of(lin), original);
        EXPECT_FALSE(QFile::exists(lin + ".bak"));
        EXPECT_FALSE(QFileInfo(removed).isFile());
        // The change survives each failure, which lets one delete before the loop serve all three
        // cases.
        EXPECT_TRUE(line_list_session()->has_pending());
    }
    EXPECT_EQ(tried, 3) << "each way a save can fail is tried, as root too";
}

TEST_F(LineList, AFileChangedOnDiskSinceItWasReadIsNotOverwritten) {
    FIT_PROGRAM_OR_SKIP();
    fit_and_load("csf", 3);
    choose_rows({0});
    QTest::keyClick(lines_table(), Qt::Key_Delete);
    const std::string edited = original.toStdString() +
                               "  9  9  9  8  8  8                          0.5        .001 /added by hand\n";
    // Written after the load, so the file differs from what the session read. The save must notice
    // this before it makes a backup or replaces anything.
    env::writeFile(lin, edited);
    action("saveLineListAction")->trigger();
    ASSERT_EQ(seam::messages().size(), 1u);
    EXPECT_NE(seam::messages().front().text.find("changed on disk since it was read"), std::string::npos)
        << seam::messages().front().text;
    EXPECT_EQ(bytes_of(lin).toStdString(), edited);
    EXPECT_FALSE(QFile::exists(lin + ".bak"));
    EXPECT_TRUE(line_list_session()->has_pending());
}

TEST_F(LineList, ClosingOrLoadingAnotherWithChangesPendingAsks) {
    FIT_PROGRAM_OR_SKIP();
    fit_and_load("csf", 3);
    choose_rows({0});
    QTest::keyClick(lines_table(), Qt::Key_Delete);
    ASSERT_TRUE(line_list_session()->has_pending());
    // Arms an answer for the next box of that name, so it has to be called before the step that
    // opens the box.
    const auto answer = [](QMessageBox::StandardButton b, bool* seen) {
        env::answerModal<QMessageBox>([b](QMessageBox* m) { m->button(b)->click(); }, seen,
                                      "pendingLineChangesBox");
    };
    // Cancel: the window stays, the changes too.
    running = 1;
    bool seen = false;
    answer(QMessageBox::Cancel, &seen);
    seam::panelWidget(panelhandle)->close();
    EXPECT_TRUE(seen);
    EXPECT_EQ(running, 1);
    EXPECT_TRUE(line_list_session()->has_pending());
    seen = false;
    answer(QMessageBox::Cancel, &seen);
    // Quit is a second way out beside closing the window, and it has to ask the same question.
    host::commit_control(panelhandle, PANEL_QUIT);
    EXPECT_TRUE(seen);
    EXPECT_EQ(running, 1);

    // Another listing: Cancel keeps what is shown.
    const std::filesystem::path other = fit_program::copy_inputs("h2coh_plus");
    ASSERT_EQ(fit_program::run(other, "h2coh_plus"), 0);
    const std::string other_fit = (other / "h2coh_plus.fit").string();
    answer(QMessageBox::Cancel, &seen);
    env::loadThroughButton(other_fit);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(seam::messages().empty());
    // The path is checked as well as the changes: after Cancel the first listing must still be the
    // loaded one.
    EXPECT_EQ(std::string(fitpath), fit.toStdString());
    EXPECT_TRUE(line_list_session()->has_pending());
    // Discard: it loads, and the changes are gone.
    answer(QMessageBox::Discard, &seen);
    env::loadThroughButton(other_fit);
    EXPECT_TRUE(seen);
    EXPECT_EQ(std::string(fitpath), other_fit);
    EXPECT_FALSE(line_list_session()->has_pending());
    EXPECT_EQ(bytes_of(lin), original);
    std::filesystem::remove_all(other);
}

TEST_F(LineList, ALineListChangedSinceTheFitIsMarkedAndNotChangedByPosition) {
    FIT_PROGRAM_OR_SKIP();
    // Done by hand instead of with fit_and_load, because the file has to change between the fit
    // and the load and fit_and_load requires that all records match.
    dir = fit_program::copy_inputs("csf");
    ASSERT_EQ(fit_program::run(dir, "csf"), 0);
    lin = QString::fromStdString((dir / "csf.lin").string());
    // Records 1 and 2 change places after the fit.
    QByteArray bytes = bytes_of(lin);
    // `one` is where the second line starts and `two` where the third does. With lines of 40 and
    // 50 bytes, newlines included, they are 40 and 90, and the swap joins bytes 40 to 89, then 0
    // to 39, then the rest.
    const int one = static_cast<int>(bytes.indexOf('\n')) + 1,
              two = static_cast<int>(bytes.indexOf('\n', one)) + 1;
    const QByteArray swapped = bytes.mid(one, two - one) + bytes.left(one) + bytes.mid(two);
    env::writeFile(lin, swapped.toStdString());
    env::load_with(3, (dir / "csf.fit").string());
    ASSERT_NE(line_list_session()->list(), nullptr);
    const QString status = inspect::status_line()->text();
    EXPECT_TRUE(status.contains("2 of 14 lines do not match csf.lin")) << status.toStdString();
    ASSERT_GE(column_titled("Record"), 0);
    EXPECT_EQ(cell(view_row_of_line(1), "Record"), "≠ quantum numbers");
    EXPECT_EQ(cell(view_row_of_line(3), "Record"), "");
    choose_rows({view_row_of_line(1)});
    // The record now at position 1 belongs to another line, so removing by position would take out
    // the wrong one. The delete is refused and the status line says so.
    QTest::keyClick(lines_table(), Qt::Key_Delete);
    EXPECT_FALSE(line_list_session()->has_pending());
    EXPECT_TRUE(inspect::status_line()->text().contains("not changed: no matching record"))
        << inspect::status_line()->text().toStdString();
}

TEST_F(LineList, DeleteOnTheGraphRemovesTheSelectedLineAndMarksIt) {
    FIT_PROGRAM_OR_SKIP();
    fit_and_load("csf", 3);
    QCustomPlot* plot = seam::graph_plot(panelhandle, PANEL_GRAPH);
    ASSERT_NE(plot, nullptr);
    inspect::ChangeMarks* marks = nullptr;
    // The marks are looked for among the plot's direct children by their C++ type.
    for (QObject* o : plot->children())
        if (auto* m = dynamic_cast<inspect::ChangeMarks*>(o)) marks = m;
    ASSERT_NE(marks, nullptr);
    EXPECT_TRUE(marks->removed().empty());
    // The table and the graph offer the same commands: the table's context menu has them.
    EXPECT_TRUE(lines_table()->actions().contains(action("removeLineAction")));
    EXPECT_EQ(lines_table()->contextMenuPolicy(), Qt::ActionsContextMenu);

    inspect::hub()->select_line(4);
    env::window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(env::window()));
    plot->setFocus();
    QTest::keyClick(plot, Qt::Key_Delete);
    const linelist::Change* c = line_list_session()->change_of(3);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->removed);
    ASSERT_EQ(marks->removed().size(), 1u);
    // The marks hold indexes into drawn.items, so the item's row is what can be compared with the
    // hub's selected row.
    EXPECT_EQ(drawn.items[static_cast<std::size_t>(marks->removed().front())].row,
              inspect::hub()->selected_row());
    QTest::keyClick(plot, Qt::Key_Asterisk);
    // A removed line takes no new uncertainty; line 5 does, and is marked as changed.
    EXPECT_TRUE(line_list_session()->change_of(3)->removed);
    inspect::hub()->select_line(5);
    QTest::keyClick(plot, Qt::Key_Asterisk);
    EXPECT_EQ(marks->changed().size(), 1u);
    QTest::keyClick(plot, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(plot, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(marks->removed().empty());
    EXPECT_TRUE(marks->changed().empty());
}

TEST_F(LineList, ARightClickOnTheGraphOffersTheCommandsForTheSelectedLine) {
    FIT_PROGRAM_OR_SKIP();
    fit_and_load("csf", 3);
    QCustomPlot* plot = seam::graph_plot(panelhandle, PANEL_GRAPH);
    inspect::hub()->select_line(2);
    QTest::mouseClick(plot, Qt::RightButton, Qt::NoModifier, plot->axisRect()->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "lineEditMenu");
    EXPECT_EQ(menu->actions().first()->text(), "Line 2");
    ASSERT_TRUE(menu->actions().contains(action("removeLineAction")));
    // Triggering the action directly does not close the menu as a click on the entry would, so the
    // menu is closed by hand.
    action("removeLineAction")->trigger();
    menu->close();
    const linelist::Change* c = line_list_session()->change_of(1);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->removed);
    // Waits until the popup is gone, as one left open would take the clicks and keys of the next
    // test.
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
}

TEST_F(LineList, RemovingABlendMemberSaysTheOthersAreRenormalised) {
    FIT_PROGRAM_OR_SKIP();
    fit_and_load("ch3cn_MeCN", 4);
    const linelist::Blend b = line_list_session()->list()->blends.front();
    choose_rows({view_row_of_line(b.last + 1)});
    QTest::keyClick(lines_table(), Qt::Key_Delete);
    const QString status = inspect::status_line()->text();
    EXPECT_TRUE(status.contains(QStringLiteral("lines %1–%2 are one blend").arg(b.first + 1).arg(b.last + 1)))
        << status.toStdString();
    EXPECT_TRUE(status.contains("renormalises")) << status.toStdString();
    // Only that member goes.
    EXPECT_EQ(line_list_session()->changes().size(), 1u);
}

} // namespace
