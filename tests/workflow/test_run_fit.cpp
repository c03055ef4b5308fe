// SPDX-License-Identifier: GPL-3.0-or-later
// Run fit through the real window: the real fitting program, and stand-in scripts for a long run, a
// failing one, one that writes nothing and one that removes a record.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "display.h"
#include "env.h"
#include "fit_log.h"
#include "fit_program.h"
#include "follow.h"
#include "guess_nqn.h"
#include "hub.h"
#include "load_file.h"
#include "panel.h"
#include "preferences.h"
#include "run_fit.h"
#include "seam.h"
#include "settings.h"
#include "status.h"
#include "store.h"
#include "watching.h"

namespace {

using env::follower;
using env::waitMs;

// A real fit may take a while on a loaded machine: a bound on waiting, never a measure.
constexpr int runWaitMs = 120000;

inspect::RunFit* runner() {
    return inspect::run_fit();
}

QPushButton* runButton() {
    return env::sessionButton("runFitButton");
}

// Gives an empty string while no log exists, so the mark taken in SetUp is then 0 and logNow
// returns the whole text.
QString logText() {
    return inspect::fit_log() ? inspect::fit_log()->text() : QString();
}

// The tests take this counter before a step and compare it after. Unchanged means no listing was
// read, and one more means exactly one reading, so a second reading by the watcher would show.
unsigned long long loads() {
    return drawn.loads;
}

// A file that cannot be opened reads as empty, so the wait loops can poll a path before the file
// exists or after it has gone.
QString readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// run.txt as key -> values, in order.
std::multimap<QString, QString> runText(const QString& folder) {
    // A multimap, because a key such as "change" may come several times. Equal keys keep the order
    // they were inserted in, which is the order of the lines in the file.
    std::multimap<QString, QString> out;
    for (const QString& line : readAll(QDir(folder).filePath("run.txt")).split('\n', Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        if (colon > 0) out.emplace(line.left(colon), line.mid(colon + 2));
    }
    return out;
}

QString value(const std::multimap<QString, QString>& text, const QString& key) {
    auto it = text.find(key);
    return it == text.end() ? QStringLiteral("<none>") : it->second;
}

// The run folders NAME.runs/ holds.
QStringList runsIn(const QString& folder, const QString& name) {
    // A folder that does not exist lists as empty, which is how the tests check that a refused run
    // kept nothing.
    return QDir(QDir(folder).filePath(name + ".runs"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

class RunFit : public ::testing::Test {
  protected:
    // A failed ASSERT here keeps the test body from running, so the tests may use the runner and
    // the button without checking them again. TearDown still runs and puts back the program, the
    // watch box and the settle time, which the whole process shares.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_NE(runner(), nullptr);
        ASSERT_NE(runButton(), nullptr);
        seam::reset();
        seam::captureMessages(true);
        program = inspect::Settings().fit_program();
        if (env::watch_box()->isChecked()) QTest::mouseClick(env::watch_box(), Qt::LeftButton);
        follower()->set_settle_ms(env::testSettleMs);
        folder = dir.path();
        // The log keeps the runs of earlier tests: a test reads what came after this.
        logMark = logText().size();
    }
    void TearDown() override {
        // A test that stopped halfway may leave its script running. It is ended here, while the
        // temporary folder it works in still exists: `dir` is destroyed after TearDown.
        if (runner()->running()) {
            QSignalSpy ended(runner(), &inspect::RunFit::ended);
            runner()->cancel();
            ended.wait(waitMs);
        }
        // The hook a test sets captures that test's locals by reference, and they are gone by now.
        // Left in place, it would be called by the next test's run.
        runner()->set_before_run(nullptr);
        inspect::Settings().set_fit_program(program);
        if (env::watch_box()->isChecked()) QTest::mouseClick(env::watch_box(), Qt::LeftButton);
        follower()->set_settle_ms(inspect::settle_ms);
    }

    // fit.fit (a made-up listing), fit.par and fit.lin (8 records) in the folder, fit.fit loaded.
    void loadMadeUp(int iterations) {
        env::writeFile(path("fit.fit"), env::listing(iterations, 8, 1.0));
        env::writeFile(path("fit.par"), "made-up parameters\n");
        std::string lin;
        for (int i = 0; i < 8; ++i) lin += "  2  0  2  1  0  1                   10000.0000  0.0200\n";
        env::writeFile(path("fit.lin"), lin);
        env::load_with(3, path("fit.fit").toStdString());
        ASSERT_EQ(env::geti(PANEL_NITER), iterations);
    }
    // A stand-in for the fitting program: a shell script run as NAME's program, set as the program.
    QString standIn(const char* body) {
        // The bodies use "$1" as NAME, so "$1.fit" is the listing the run must write. Their other
        // file names are relative and are found in the listing's folder.
        const QString script = path("stand-in.sh");
        env::writeFile(script, std::string("#!/bin/sh\n") + body);
        // Adds the owner's execute bit to the permissions the file already has. Without it the run
        // would be refused as "is not an executable file".
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        inspect::Settings().set_fit_program(script);
        return script;
    }
    // Follows `folder`, not `dir`: the test with the real program points `folder` at its own copy
    // of the inputs, and every path after that moves with it.
    QString path(const QString& name) const { return QDir(folder).filePath(name); }
    // Clicks Run fit and waits for the run to end; false when it did not end.
    bool runAndWait(bool* read = nullptr) {
        // The spy is connected before the click, so a run that ends during the click itself is
        // still counted.
        QSignalSpy ended(runner(), &inspect::RunFit::ended);
        QTest::mouseClick(runButton(), Qt::LeftButton);
        // Waits only when nothing has arrived yet: QSignalSpy::wait waits for a further signal,
        // and after one that already came it would sit out the whole bound.
        if (ended.isEmpty() && !ended.wait(runWaitMs)) return false;
        // The signal's first argument tells whether the run's new listing was read into the
        // window.
        if (read) *read = ended.front().front().toBool();
        // A run that reported its end twice fails here too.
        return ended.size() == 1;
    }

    // What the Fit log says since the test began.
    QString logNow() const { return logText().mid(logMark); }

    QTemporaryDir dir;
    QString folder;
    QString program;
    // Length of the log when the test began. logNow cuts the text there.
    qsizetype logMark = 0;
};

// Runs the program once outside the window to get a listing to load, then again through Run fit.
// The second run is the one checked, in the window, in the kept folder and in the log.
TEST_F(RunFit, TheRealProgramRunsTheListingIsReadOnceAndTheRunIsKept) {
    FIT_PROGRAM_OR_SKIP();
    const std::filesystem::path inputs = fit_program::copy_inputs("csf");
    ASSERT_FALSE(inputs.empty());
    ASSERT_EQ(fit_program::run(inputs, "csf"), 0);
    folder = QString::fromStdString(inputs.string());
    const QString fit = path("csf.fit");
    std::FILE* f = std::fopen(fit.toLocal8Bit().constData(), "rb");
    ASSERT_NE(f, nullptr);
    // The count is taken from the listing itself, so the test holds no number tied to these
    // inputs. The same count must still be in use after the run has read the new listing.
    const int nqn = guess_nqn_stream(f).nqn;
    std::fclose(f);
    ASSERT_GT(nqn, 0);
    env::load_with(nqn, fit.toStdString());
    // Read before the run, because the program rewrites csf.par. The kept copy must equal this
    // text and not the file that stands in the folder afterwards.
    const QString parRead = readAll(path("csf.par"));
    inspect::Settings().set_fit_program(QString::fromStdString(fit_program::program().string()));
    // Watched too: the program rewrites the file, and the run's end reads it; the watcher must not again.
    QTest::mouseClick(env::watch_box(), Qt::LeftButton);
    ASSERT_TRUE(env::watch_box()->isChecked());
    const auto before = loads();

    bool read = false;
    ASSERT_TRUE(runAndWait(&read));
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    EXPECT_TRUE(read);
    // A change made now is seen after every notification of the run's own writes: then none is left.
    QSignalSpy seen(follower(), &inspect::Follower::change_seen);
    env::writeFile(path("later.txt"), "x");
    ASSERT_TRUE(env::follower_done_with(seen));
    // One reading in all, though both the end of the run and the watcher had reason to make one.
    EXPECT_EQ(loads(), before + 1);
    EXPECT_EQ(env::geti(PANEL_ITERATION), env::geti(PANEL_NITER));
    EXPECT_EQ(load_nqn_check.used, nqn);

    const QStringList runs = runsIn(folder, "csf");
    ASSERT_EQ(runs.size(), 1) << runs.join(' ').toStdString();
    EXPECT_TRUE(QRegularExpression("^\\d{8}-\\d{6}$").match(runs.front()).hasMatch())
        << runs.front().toStdString();
    const QString run = path("csf.runs/" + runs.front());
    EXPECT_EQ(runner()->last_run_folder(), run);
    // Hidden files are listed as well, so a leftover temporary file with a leading dot would break
    // the exact list below.
    QStringList files = QDir(run).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(files, QStringList({"csf.fit", "csf.lin", "csf.par", "csf.var", "run.txt"}));
    // The inputs the run read, and what it wrote.
    EXPECT_EQ(readAll(run + "/csf.par"), parRead);
    // The program leaves the parameters it started from in csf.bak, a second witness that the kept
    // csf.par is the input and not the output.
    EXPECT_EQ(readAll(run + "/csf.par"), readAll(path("csf.bak")));
    EXPECT_EQ(readAll(run + "/csf.lin"), readAll(path("csf.lin")));
    EXPECT_EQ(readAll(run + "/csf.fit"), readAll(fit));
    EXPECT_EQ(readAll(run + "/csf.var"), readAll(path("csf.var")));
    const auto text = runText(run);
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(value(text, "started"))
                    .hasMatch())
        << value(text, "started").toStdString();
    bool number = false;
    EXPECT_GE(value(text, "seconds").toDouble(&number), 0.0);
    EXPECT_TRUE(number) << value(text, "seconds").toStdString();
    EXPECT_EQ(value(text, "status"), "0");
    EXPECT_EQ(value(text, "program"), QString::fromStdString(fit_program::program().string()));
    // No hook supplied pending changes for this run, so the record has no such line.
    EXPECT_EQ(text.count("change"), 0u);

    EXPECT_TRUE(logNow().contains("csf.bak")) << logNow().toStdString();
    EXPECT_TRUE(logNow().contains("FIT COMPLETE")) << "the program's own output";
    EXPECT_TRUE(inspect::status_line()->text().contains("exit status 0"))
        << inspect::status_line()->text().toStdString();
    EXPECT_TRUE(runButton()->isEnabled());
}

TEST_F(RunFit, ANewListingOpensOnItsLastIterationWithTheSelectedLineFoundByItsQuantumNumbers) {
    loadMadeUp(3);
    SetCtrlVal(panelhandle, PANEL_ITERATION, 1);
    // Line 6: once line 1 is gone it is line 5, and line 6 is another line.
    inspect::hub()->select(5);
    const FitTable* t = inspect::hub()->table();
    ASSERT_NE(t, nullptr);
    std::vector<int> qn;
    for (int k = 0; k < 6; ++k) qn.push_back(t->qn_run(k)[5]);
    const double frequency = t->mfs[5];
    // The new fit: four iterations, and the first record gone, so that every later line is renumbered.
    std::string fresh = env::listing(4, 8, 2.0), out;
    // Goes through the text line by line, each piece keeping its newline. The text has to end in a
    // newline: find would otherwise give npos, and npos + 1 is 0, the start again.
    for (std::size_t at = 0, nl; at < fresh.size(); at = nl + 1) {
        nl = fresh.find('\n', at);
        std::string line = fresh.substr(at, nl - at + 1);
        int number = 0;
        // sscanf returns 1 as soon as the number is read, whether or not the colon follows, so the
        // colon in column 5 is checked separately. Lines that are not numbered records pass
        // through unchanged.
        if (std::sscanf(line.c_str(), "%5d:", &number) == 1 && line.size() > 6 && line[5] == ':') {
            if (number == 1) continue;
            char head[16];
            std::snprintf(head, sizeof head, "%5d", number - 1);
            // The new number is written five wide as well, so the columns after it do not shift: "
            // 6" becomes "    5".
            line.replace(0, 5, head);
        }
        out += line;
    }
    env::writeFile(path("new.fit"), out);
    standIn("cp new.fit \"$1.fit\"\n");
    const auto before = loads();

    bool read = false;
    ASSERT_TRUE(runAndWait(&read));
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    EXPECT_TRUE(read);
    EXPECT_EQ(loads(), before + 1);
    EXPECT_EQ(env::geti(PANEL_NITER), 4);
    EXPECT_EQ(env::geti(PANEL_ITERATION), 4);
    EXPECT_EQ(load_nqn_check.used, 3);
    // The table is fetched again after the load rather than trusting the pointer from before it.
    t = inspect::hub()->table();
    ASSERT_NE(t, nullptr);
    const int row = inspect::hub()->selected_row();
    ASSERT_GE(row, 0);
    EXPECT_EQ(inspect::hub()->selected_line(), 5);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(t->qn_run(k)[row], qn[k]) << "quantum number " << k;
    EXPECT_DOUBLE_EQ(t->mfs[row], frequency);
}

TEST_F(RunFit, ALineTheNewFitNoLongerHasIsNoLongerSelected) {
    loadMadeUp(2);
    inspect::hub()->select(0);
    standIn("sed 's/^    1:\\(.*\\) 10000\\.00000/    1:\\1 10001.00000/' fit.fit > x && mv x \"$1.fit\"\n");
    ASSERT_TRUE(runAndWait());
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    EXPECT_EQ(inspect::hub()->selected_row(), -1);
}

struct Failure {
    const char* name;
    const char* script;  // the stand-in's body; null: `program` is set instead
    const char* program; // relative to the test's folder when it holds a slash
    // Text expected in three places: the message, the status line and the Fit log.
    const char* says;
    // The value of "status" in run.txt: an exit status, or words when the program did not start.
    const char* status;
    const char* contents = nullptr; // made as `program`, executable, when given
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const Failure& f, std::ostream* os) {
    *os << f.name;
}

class RunFitFails : public RunFit, public ::testing::WithParamInterface<Failure> {};

// Sets up a view that differs from what a new listing would open on (iteration 2 of 3, row 4
// selected), so that any reading of a listing during the failed run would show.
TEST_P(RunFitFails, SaysWhyAndKeepsWhatIsShown) {
    const Failure& c = GetParam();
    loadMadeUp(3);
    SetCtrlVal(panelhandle, PANEL_ITERATION, 2);
    // SetCtrlVal only sets the control. The callback redraws, so the RMS saved below belongs to
    // iteration 2.
    Change_X(panelhandle, PANEL_PLOTMODE, EVENT_COMMIT, nullptr, 0, 0);
    inspect::hub()->select(4);
    if (c.contents) {
        env::writeFile(path(c.program), c.contents);
        QFile::setPermissions(path(c.program), QFile::permissions(path(c.program)) | QFileDevice::ExeOwner);
    }
    if (c.script)
        standIn(c.script);
    else
        inspect::Settings().set_fit_program(QString(c.program).contains('/') ? path(c.program)
                                                                             : QString(c.program));
    const auto before = loads();
    const double rms = env::getd(PANEL_ITER_RMS);

    // Starts as true, so the false expected below must have come from the signal.
    bool read = true;
    ASSERT_TRUE(runAndWait(&read));
    EXPECT_FALSE(read);
    ASSERT_EQ(seam::messages().size(), 1u);
    const QString said = QString::fromStdString(seam::messages().front().text);
    EXPECT_TRUE(said.contains(c.says)) << said.toStdString();
    EXPECT_TRUE(inspect::status_line()->text().contains(c.says))
        << inspect::status_line()->text().toStdString();
    EXPECT_TRUE(logNow().contains(c.says)) << logNow().toStdString();
    // What is shown stays.
    EXPECT_EQ(loads(), before);
    EXPECT_EQ(std::string(fitpath), path("fit.fit").toStdString());
    EXPECT_EQ(env::geti(PANEL_ITERATION), 2);
    EXPECT_DOUBLE_EQ(env::getd(PANEL_ITER_RMS), rms);
    EXPECT_EQ(inspect::hub()->selected_row(), 4);
    // The run is kept all the same, with how it ended.
    const QStringList runs = runsIn(folder, "fit");
    // A folder is expected even when the program could not be started, with "failed to start" as
    // its status.
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(value(runText(path("fit.runs/" + runs.front())), "status"), c.status);
    EXPECT_TRUE(runButton()->isEnabled());
}

// The names become parts of test names, so they hold letters only. The script killed by signal 9
// is recorded as 137, which is 128 + 9. The last case's contents are two joined literals because
// "\x7fELF" in one piece would take the E as another hexadecimal digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunFitFails,
    ::testing::Values(
        Failure{"ExitsOne", "echo 'Fitting Line 1'\necho 'cannot read fit.par' >&2\nexit 1\n", nullptr,
                "exit status 1", "1"},
        Failure{"WritesNoNewListing", "echo 'FIT COMPLETE'\n", nullptr, "wrote no new fit.fit", "0"},
        Failure{"WritesAListingThatCannotBeRead", "echo 'not a listing' > \"$1.fit\"\n", nullptr,
                "could not be read", "0"},
        Failure{"KilledBySignal", "kill -9 $$\n", nullptr, "signal 9", "137"},
        Failure{"MissingFile", nullptr, "./no-such-fitter", "does not exist", "failed to start"},
        Failure{"NotOnPath", nullptr, "fitlens-no-such-fitter", "was found on PATH", "failed to start"},
        Failure{"NotExecutable", nullptr, "./fit.par", "is not an executable file", "failed to start"},
        Failure{"NotAProgram", nullptr, "./broken", "Cannot start the fitting program", "failed to start",
                "\x7f"
                "ELF but not a program"}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

TEST_F(RunFit, ALongRunShowsItsProgressRunsAloneAndCancelEndsIt) {
    loadMadeUp(3);
    // The program's progress, then a wait it never ends by itself, in a child of its own.
    standIn("echo 'Fitting Line 3'\nsleep 600 &\necho $! > sleep.pid\nwait\n");
    const auto before = loads();
    QSignalSpy started(runner(), &inspect::RunFit::started);
    QSignalSpy ended(runner(), &inspect::RunFit::ended);
    // The shortcut reaches its action only when the window is active.
    QApplication::setActiveWindow(env::window());
    QTest::keyClick(env::window(), Qt::Key_R, Qt::ControlModifier);
    // The start may come during the key press or a moment later, so both are accepted.
    ASSERT_TRUE(started.size() == 1 || started.wait(waitMs)) << "Ctrl+R did not start a run";
    ASSERT_TRUE(QTest::qWaitFor([this] { return logNow().contains("Fitting Line 3"); }, waitMs))
        << logNow().toStdString();
    // The script writes this file after its progress line, so seeing that line in the log does not
    // mean the number can be read yet.
    ASSERT_TRUE(QTest::qWaitFor([this] { return QFileInfo::exists(path("sleep.pid")); }, waitMs));

    EXPECT_TRUE(runner()->running());
    EXPECT_TRUE(inspect::fit_log()->state().contains("line 3 of 8"))
        << inspect::fit_log()->state().toStdString();
    const QString busy = inspect::status_line()->text();
    EXPECT_TRUE(busy.contains("line 3 of 8")) << busy.toStdString();
    EXPECT_TRUE(busy.contains("Cancel")) << busy.toStdString();
    // One run at a time.
    EXPECT_FALSE(runButton()->isEnabled());
    EXPECT_FALSE(runner()->run_action()->isEnabled());
    EXPECT_TRUE(runner()->cancel_action()->isEnabled());
    // Calling run directly is refused as well, not just the disabled button and action. Neither
    // this call nor the trigger below may add a second start.
    EXPECT_FALSE(runner()->run());
    runner()->run_action()->trigger();
    EXPECT_EQ(started.size(), 1);

    QTest::mouseClick(inspect::fit_log()->cancel_button(), Qt::LeftButton);
    ASSERT_TRUE(ended.size() == 1 || ended.wait(waitMs));
    EXPECT_FALSE(ended.front().front().toBool());
    EXPECT_TRUE(seam::messages().empty()) << "the user asked for it: no message";
    EXPECT_FALSE(runner()->running());
    EXPECT_TRUE(runButton()->isEnabled());
    EXPECT_FALSE(runner()->cancel_action()->isEnabled());
    EXPECT_EQ(loads(), before);
    EXPECT_TRUE(inspect::status_line()->text().contains("cancelled"))
        << inspect::status_line()->text().toStdString();
    const QStringList runs = runsIn(folder, "fit");
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(value(runText(path("fit.runs/" + runs.front())), "status"), "cancelled");
    // What the program started has ended too (a zombie waiting for its parent counts as ended).
    const int pid = readAll(path("sleep.pid")).trimmed().toInt();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [pid] {
            // Signal 0 sends nothing and only asks whether the process exists. A zombie still
            // answers, so its state is read from /proc, where the letter follows the name in
            // brackets: ") Z ".
            return ::kill(pid, 0) != 0 || readAll(QStringLiteral("/proc/%1/stat").arg(pid)).contains(") Z ");
        },
        waitMs))
        << "sleep " << pid << " still runs";
}

TEST_F(RunFit, AWatchedListingIsNotReadWhileTheProgramWritesItAndOnceAfter) {
    loadMadeUp(2);
    QTest::mouseClick(env::watch_box(), Qt::LeftButton);
    ASSERT_TRUE(env::watch_box()->isChecked());
    // A listing that reads whole halfway through the run, then the final one once the test says go.
    env::writeFile(path("half.fit"), env::listing(3, 8, 1.5));
    env::writeFile(path("final.fit"), env::listing(4, 8, 2.0));
    // The script stops between its two writes until the file "go" appears, so the test decides how
    // long the half-written state lasts.
    standIn("cp half.fit \"$1.fit\"\nwhile [ ! -e go ]; do sleep 0.05; done\ncp final.fit \"$1.fit\"\n");
    const auto before = loads();
    QSignalSpy seen(follower(), &inspect::Follower::change_seen);
    QSignalSpy ended(runner(), &inspect::RunFit::ended);
    QTest::mouseClick(runButton(), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return readAll(path("fit.fit")) == readAll(path("half.fit")); }, waitMs));
    // Makes the next check mean something: the watcher has dealt with the first write and still
    // read nothing, rather than not having noticed it yet.
    ASSERT_TRUE(env::follower_done_with(seen));
    EXPECT_EQ(loads(), before) << "read while the program was writing it";
    env::writeFile(path("go"), "");
    ASSERT_TRUE(ended.size() == 1 || ended.wait(waitMs));
    EXPECT_TRUE(ended.front().front().toBool());
    // Forgets the changes seen during the run, so the wait below is for the new file, which comes
    // after the run's own writes.
    seen.clear();
    env::writeFile(path("later.txt"), "x");
    ASSERT_TRUE(env::follower_done_with(seen));
    EXPECT_EQ(loads(), before + 1);
    EXPECT_EQ(env::geti(PANEL_NITER), 4);
    EXPECT_EQ(env::geti(PANEL_ITERATION), 4);
}

TEST_F(RunFit, PendingChangesAreSavedFirstAndNamedInTheRecord) {
    loadMadeUp(2);
    // Rewrites the listing with its own text by way of x, since cp refuses to copy a file onto
    // itself.
    standIn("cp \"$1.fit\" x && cp x \"$1.fit\"\n");
    int asked = 0;
    bool answer = false;
    // Called before the run starts. Returning false calls the run off, and what is put in
    // `changes` goes into run.txt and the log. Both answers go through this one hook, since
    // `answer` is captured by reference.
    runner()->set_before_run([&](QWidget* parent, QStringList* changes) {
        ++asked;
        EXPECT_EQ(parent, env::window());
        if (answer)
            *changes << "line 3 removed"
                     << "line 5: uncertainty 0.05";
        return answer;
    });
    // Declined: nothing runs and nothing is kept.
    QSignalSpy started(runner(), &inspect::RunFit::started);
    QTest::mouseClick(runButton(), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(runsIn(folder, "fit").isEmpty());
    EXPECT_TRUE(seam::messages().empty());

    answer = true;
    ASSERT_TRUE(runAndWait());
    EXPECT_EQ(asked, 2);
    const QStringList runs = runsIn(folder, "fit");
    ASSERT_EQ(runs.size(), 1);
    const auto text = runText(path("fit.runs/" + runs.front()));
    // The two entries come back in the order the hook gave them, and the second keeps its own ":
    // ".
    const auto [from, to] = text.equal_range("change");
    QStringList changes;
    for (auto it = from; it != to; ++it) changes << it->second;
    EXPECT_EQ(changes, QStringList({"line 3 removed", "line 5: uncertainty 0.05"}));
    EXPECT_TRUE(logNow().contains("line 3 removed"));
}

TEST_F(RunFit, RefusesWhatItCannotRunAndSaysWhy) {
    struct Case {
        const char* name;
        const char* remove;  // a file removed after the load
        const char* listing; // the listing's own name
        const char* says;
    } cases[] = {
        {"no .lin", "fit.lin", "fit.fit", "fit.lin is missing"},
        {"no .par", "fit.par", "fit.fit", "fit.par is missing"},
        {"not NAME.fit", nullptr, "fit.txt", "fit.txt is not named NAME.fit"},
        {"nothing loaded", nullptr, nullptr, "load a fit listing"},
    };
    standIn("exit 0\n");
    for (const Case& c : cases) {
        seam::reset();
        // Writes all three files again for each case, so a file removed by the case before is
        // back.
        loadMadeUp(2);
        char kept[RT_PATH_MAX];
        // Saves the whole buffer for the last case, which blanks the path to stand for a window
        // with nothing loaded.
        std::memcpy(kept, fitpath, sizeof kept);
        if (c.remove) {
            ASSERT_TRUE(QFile::remove(path(c.remove))) << c.name;
        }
        if (c.listing && QString(c.listing) != "fit.fit") {
            ASSERT_TRUE(QFile::copy(path("fit.fit"), path(c.listing)));
            env::load_with(3, path(c.listing).toStdString());
        }
        if (!c.listing) std::memset(fitpath, 0, sizeof fitpath);
        QSignalSpy started(runner(), &inspect::RunFit::started);
        QTest::mouseClick(runButton(), Qt::LeftButton);
        // Restored straight after the click and before the checks: a failed ASSERT returns at once
        // and would leave later tests with an empty path.
        if (!c.listing) std::memcpy(fitpath, kept, sizeof kept);
        EXPECT_TRUE(started.isEmpty()) << c.name;
        ASSERT_EQ(seam::messages().size(), 1u) << c.name;
        EXPECT_NE(seam::messages().front().text.find(c.says), std::string::npos)
            << seam::messages().front().text;
        EXPECT_TRUE(runsIn(folder, "fit").isEmpty()) << c.name;
        EXPECT_TRUE(runButton()->isEnabled()) << c.name;
    }
}

TEST_F(RunFit, AnotherListingOpenedDuringTheRunStaysShown) {
    loadMadeUp(2);
    env::writeFile(path("other.fit"), env::listing(3, 5, 1.0));
    standIn("while [ ! -e go ]; do sleep 0.05; done\ncp \"$1.fit\" x && cp x \"$1.fit\"\n");
    QSignalSpy started(runner(), &inspect::RunFit::started);
    QSignalSpy ended(runner(), &inspect::RunFit::ended);
    QTest::mouseClick(runButton(), Qt::LeftButton);
    // No waiting here: the run has to have started by the time the click returns, so that the
    // other listing is loaded while the script waits for "go".
    ASSERT_EQ(started.size(), 1);
    env::load_with(3, path("other.fit").toStdString());
    // Taken after the other listing is loaded, so that this reading is not counted against the
    // run.
    const auto before = loads();
    env::writeFile(path("go"), "");
    ASSERT_TRUE(ended.size() == 1 || ended.wait(waitMs));
    EXPECT_FALSE(ended.front().front().toBool());
    EXPECT_EQ(loads(), before);
    EXPECT_EQ(std::string(fitpath), path("other.fit").toStdString());
    // The other listing has 3 iterations and the run's has 2, so this shows which of them is on
    // screen.
    EXPECT_EQ(env::geti(PANEL_NITER), 3);
    ASSERT_EQ(seam::messages().size(), 1u);
    EXPECT_NE(seam::messages().front().text.find("Another listing is shown now"), std::string::npos)
        << seam::messages().front().text;
}

TEST_F(RunFit, TheFittingProgramIsChosenWithAFileDialogAndKept) {
    const QString script = path("my-fitter");
    env::writeFile(script, "#!/bin/sh\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    // The answer is queued before the action is triggered, because the dialog takes it while the
    // trigger is still being handled.
    seam::queueFileAnswer(VAL_EXISTING_FILE_SELECTED, script.toStdString());
    runner()->program_action()->trigger();
    EXPECT_TRUE(seam::messages().empty());
    EXPECT_EQ(inspect::Settings().fit_program(), script);
    EXPECT_TRUE(runner()->program_action()->text().contains("my-fitter"));

    // A file that cannot run is refused, and the program stays.
    seam::queueFileAnswer(VAL_EXISTING_FILE_SELECTED, path("plain.txt").toStdString());
    // Written without an execute bit, which is the reason for the refusal. It only has to exist by
    // the time the action is triggered.
    env::writeFile(path("plain.txt"), "text\n");
    runner()->program_action()->trigger();
    ASSERT_EQ(seam::messages().size(), 1u);
    EXPECT_NE(seam::messages().front().text.find("is not an executable file"), std::string::npos);
    EXPECT_EQ(inspect::Settings().fit_program(), script);
}

TEST_F(RunFit, ThePreferencesNameTheFittingProgramToo) {
    const QString kept = inspect::Settings().fit_program();
    QDialog* dialog = inspect::preferences_dialog(panelhandle);
    ASSERT_NE(dialog, nullptr);
    auto* edit = dialog->findChild<QLineEdit*>("fitProgramEdit");
    ASSERT_NE(edit, nullptr);
    // Typed, as a fitter names a program on PATH.
    edit->setFocus();
    // Selects the present name so that typing replaces it instead of adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, "spfit-2008");
    // The setting is checked after Return, which ends the edit.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(inspect::Settings().fit_program(), "spfit-2008");
    // Chosen with the dialog: the field follows.
    const QString script = path("chosen-fitter");
    env::writeFile(script, "#!/bin/sh\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    seam::queueFileAnswer(VAL_EXISTING_FILE_SELECTED, script.toStdString());
    QTest::mouseClick(dialog->findChild<QPushButton*>("fitProgramChoose"), Qt::LeftButton);
    EXPECT_EQ(inspect::Settings().fit_program(), script);
    EXPECT_EQ(edit->text(), script);
    inspect::Settings().set_fit_program(kept);
}

TEST(FitProgramSetting, IsSpfitUntilSet) {
    inspect::Settings settings;
    // This test does not use the fixture, so it saves the program and puts it back itself.
    const QString kept = settings.fit_program();
    // An empty name means not set, and reading it back gives the default.
    settings.set_fit_program(QString());
    EXPECT_EQ(settings.fit_program(), "spfit");
    settings.set_fit_program("/opt/fit/spfit");
    // A new object must see the value, which shows that it is stored and not just held in
    // `settings`.
    EXPECT_EQ(inspect::Settings().fit_program(), "/opt/fit/spfit");
    settings.set_fit_program(kept);
}

} // namespace
