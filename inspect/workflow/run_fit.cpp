// SPDX-License-Identifier: GPL-3.0-or-later
// Run fit: starting the fitting program, following it, ending it, and what its end leads to.
#include "run_fit.h"

#include "fit_log.h"
#include "host.h"
#include "hub.h"
#include "load_file.h"
#include "panel.h"
#include "preferences.h"
#include "settings.h"
#include "status.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTime>
#include <QWidget>

#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

namespace inspect {
namespace {

// Empties itself when the runner is destroyed with its window, so run_fit() gives null from then
// on and attach_run_fit can make a new runner for the next window.
QPointer<RunFit> the_runner;

// The grace a cancelled program has to end on its own before it is killed.
constexpr int kill_after_ms = 3000;

// Set while the end of a run reads its listing: that load opens on the last iteration, the new fit.
bool on_last_iteration = false;
// What load_redraw held before redraw_last took its place, set at most once by attach_run_fit.
// Null means there was nothing to pass the call on to.
CtrlCallbackPtr inner_redraw = nullptr;

// Sits in load_redraw. The iteration control is set before the inner callback runs, so what that
// callback draws already sees the last iteration. An iteration count of 0 leaves the control
// alone, and outside read_again's load the call passes straight through.
int redraw_last(int panel, int control, int event, void* data, int data1, int data2) {
    if (on_last_iteration) {
        int last = 0;
        GetCtrlVal(panel, PANEL_NITER, &last);
        if (last > 0) SetCtrlVal(panel, PANEL_ITERATION, last);
    }
    return inner_redraw ? inner_redraw(panel, control, event, data, data1, data2) : 0;
}

// Goes through Qt's own file name encoding, so that Qt and std::filesystem name the same bytes on
// disk even when the name is not ASCII.
std::filesystem::path fs_path(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString file_in(const QString& folder, const QString& name) {
    return QDir(folder).filePath(name);
}

int records_in(const QString& lin) {
    std::ifstream in(fs_path(lin));
    int n = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find_first_not_of(" \t\r") != std::string::npos) ++n;
    return n;
}

// "0:07", "12:30", "1:02:03".
QString clock_text(qint64 ms) {
    // Whole seconds, cut and not rounded: 59,999 ms is "0:59". For 3,723,000 ms, s is 3723, which
    // gives 1 hour, 62 % 60 = 2 minutes and 3 seconds: "1:02:03".
    const qint64 s = ms / 1000;
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600)
            .arg(s / 60 % 60, 2, 10, QChar('0'))
            .arg(s % 60, 2, 10, QChar('0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar('0'));
}

// "0.41 s", "2 min 05 s".
QString duration_text(double seconds) {
    if (seconds < 60) return QStringLiteral("%1 s").arg(seconds, 0, 'f', 2);
    // Rounded before it is split, so the seconds part cannot come out as 60: 119.7 becomes 120 and
    // then "2 min 00 s", and 3599.6 becomes 3600 and moves on to "1 h 00 min".
    const long long s = std::llround(seconds);
    if (s < 3600) return QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60, 2, 10, QChar('0'));
    return QStringLiteral("%1 h %2 min").arg(s / 3600).arg(s / 60 % 60, 2, 10, QChar('0'));
}

// The program the setting names: a path (relative to the listing's folder, where it runs) or a name
// looked up on PATH. Empty, with the reason in `why`, when there is none to run.
QString resolved_program(const QString& setting, const QString& folder, QString* why) {
    // One slash anywhere makes the setting a path, and PATH is then not searched. In /data/run,
    // "../bin/fit" becomes /data/bin/fit; an absolute setting stays as it is.
    if (setting.contains('/')) {
        const QFileInfo f(QDir::cleanPath(QDir(folder).absoluteFilePath(setting)));
        if (!f.exists()) {
            *why = QObject::tr("%1 does not exist").arg(f.absoluteFilePath());
            return {};
        }
        // A directory usually has its executable bit set as well, so that bit alone would let one
        // through.
        if (!f.isFile() || !f.isExecutable()) {
            *why = QObject::tr("%1 is not an executable file").arg(f.absoluteFilePath());
            return {};
        }
        return f.absoluteFilePath();
    }
    const QString found = QStandardPaths::findExecutable(setting);
    if (found.isEmpty()) *why = QObject::tr("no program named \"%1\" was found on PATH").arg(setting);
    return found;
}

void popup(const QString& text) {
    MessagePopup("Run fit", text.toUtf8().constData());
}

} // namespace

// The log's cancel request is connected only here, so the fit log has to exist before the runner
// is made. Both timers are only set up; run() and cancel() start them.
RunFit::RunFit(Hub& hub, Follower* follower, QWidget* window, QObject* parent)
    : QObject(parent), hub_(hub), follower_(follower), window_(window) {
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, [this] { tick(); });
    kill_.setSingleShot(true);
    kill_.setInterval(kill_after_ms);
    connect(&kill_, &QTimer::timeout, this, [this] {
        // The run may have ended in the meantime, with the process already given up by end().
        if (!process_) return;
        const qint64 pid = process_->processId();
        // A negative id signals the whole process group, which the child made for itself at its
        // start. If there is no id or the group cannot be signalled, the program alone is killed.
        if (pid <= 0 || ::kill(-static_cast<pid_t>(pid), SIGKILL) != 0) process_->kill();
    });
    if (FitLog* log = fit_log()) connect(log, &FitLog::cancel_requested, this, [this] { cancel(); });
}

// Does its own short ending instead of calling end(), which would write to the log and the status
// line, reload the listing and emit ended() while the window is going away. The process is
// disconnected first, so that waiting for it cannot call finished().
RunFit::~RunFit() {
    if (!process_) return;
    // The window closes while a fit runs: end it, and keep what the record can say.
    process_->disconnect(this);
    const qint64 pid = process_->processId();
    if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process_->kill();
    // Lets the killed program be collected, but holds up the closing window for two seconds at the
    // most.
    process_->waitForFinished(2000);
    run_record::RunInfo info{
        started_, clock_.nsecsElapsed() / 1e9, run_record::cancelled, program_.toStdString(), {}};
    for (const QString& c : changes_) info.changes.push_back(c.toStdString());
    // The empty list hands over no output files: a listing cut off in mid-write is not kept as a
    // result of this run.
    run_record::end_run(record_, fs_path(folder_), {}, info);
    delete process_;
    process_ = nullptr;
}

// Returns true only when the program is still under way on return. Up to begin_run a refusal just
// shows its reason and leaves no record; once the record exists, a failure goes through end(), so
// that the record is closed and the follower released.
bool RunFit::run() {
    if (running()) return false;
    const QString listing = QFile::decodeName(QByteArray(fitpath));
    if (listing.isEmpty()) {
        popup(tr("Nothing to fit yet: load a fit listing (NAME.fit) first. Run fit runs the fitting program "
                 "on NAME.par and NAME.lin beside it."));
        return false;
    }
    const QFileInfo info(listing);
    if (info.suffix() != QStringLiteral("fit")) {
        popup(tr("Cannot run the fit: %1 is not named NAME.fit. The fitting program reads NAME.par and "
                 "NAME.lin and writes NAME.fit, so Run fit works on a listing of that name.")
                  .arg(info.fileName()));
        return false;
    }
    // Everything before the last dot: "a.b.fit" gives "a.b", so the inputs are a.b.par and
    // a.b.lin.
    const QString name = info.completeBaseName();
    const QString folder = info.absolutePath();
    for (const char* ext : {".par", ".lin"}) {
        const QString input = name + QLatin1String(ext);
        if (!QFileInfo(file_in(folder, input)).isFile()) {
            popup(tr("Cannot run the fit of %1: %2 is missing in %3.").arg(info.fileName(), input, folder));
            return false;
        }
    }
    QStringList changes;
    // Runs before the record is begun and before the stamps are taken. What it saves is thus part
    // of what this run reads, and a .par saved here is not mistaken later for one the fitting
    // program rewrote. Returning false calls the run off with nothing recorded.
    if (before_run_ && !before_run_(window_, &changes)) return false;

    const QString setting = Settings().fit_program();
    QString why;
    // An empty result does not stop the run here. It is dealt with once the record exists, so that
    // a failed start is kept and logged like other runs.
    const QString program = resolved_program(setting, folder, &why);
    started_ = run_record::Clock::now();
    std::string not_kept;
    const std::filesystem::path record =
        run_record::begin_run(fs_path(folder), QFile::encodeName(name).toStdString(), started_, &not_kept);
    // No member has been changed and the follower is not held yet, so returning leaves the state
    // of the last run intact.
    if (record.empty()) {
        popup(tr("Cannot run the fit of %1: the run could not be kept in %2.runs: %3")
                  .arg(info.fileName(), name, QString::fromLocal8Bit(not_kept.c_str())));
        return false;
    }
    record_ = record;
    name_ = name;
    folder_ = folder;
    listing_ = listing;
    // Without a resolved path the setting itself is kept, so the log and the record still name
    // what was asked for.
    program_ = program.isEmpty() ? setting : program;
    changes_ = changes;
    cancelled_ = false;
    fitting_line_ = 0;
    iterations_done_ = 0;
    pending_output_.clear();
    records_ = records_in(file_in(folder, name + ".lin"));
    // Taken after the last save and before the start. finished() and end() compare against these
    // to tell what this run wrote from what was lying there before.
    before_ = {stamp_of(file_in(folder, name + ".fit")), stamp_of(file_in(folder, name + ".var")),
               stamp_of(file_in(folder, name + ".par")), stamp_of(file_in(folder, name + ".bak"))};

    const QString run_name = QString::fromStdString(record_.filename().string());
    if (FitLog* log = fit_log()) {
        log->begin(tr("%1 %2 in %3, started %4 (kept in %2.runs/%5)")
                       .arg(program_, name, folder, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")),
                            run_name));
        for (const QString& c : changes_) log->add_note(tr("Saved before the run: %1").arg(c));
        // Brings the log into view only when it sits directly in a dock; elsewhere it is left as
        // it is.
        if (auto* dock = qobject_cast<QDockWidget*>(log->parentWidget())) {
            dock->show();
            dock->raise();
        }
    }
    // The program rewrites the listing as it goes: the watcher leaves it alone until the run is over.
    if (follower_) follower_->set_held(true);
    // Started before the first way into end(), which reads the elapsed time even when no program
    // was started.
    clock_.start();
    set_running(true);

    if (program.isEmpty()) {
        // Emitted although nothing runs, so that the ended() coming from end() has its
        // counterpart.
        emit started();
        end(run_record::failed_to_start,
            tr("Cannot start the fitting program for %1: %2. Choose it with Fit ▸ Fitting program…")
                .arg(name, why),
            false, true);
        return false;
    }
    process_ = new QProcess(this);
    process_->setWorkingDirectory(folder);
    process_->setProgram(program);
    // The bare name without folder or extension; the program finds its files because the working
    // directory is the listing's folder.
    process_->setArguments({name});
    // Error output arrives in the same stream, so output() sees everything through one signal.
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // A program that asks for input meets end of file at once instead of waiting for an answer
    // nobody can type.
    process_->setStandardInputFile(QProcess::nullDevice());
    // Its own process group: Cancel ends the program and whatever it started (a wrapper script's child).
    process_->setChildProcessModifier([] { ::setpgid(0, 0); });
    connect(process_, &QProcess::readyReadStandardOutput, this, [this] { output(); });
    connect(process_, &QProcess::finished, this,
            [this](int code, QProcess::ExitStatus status) { finished(code, status); });
    // Only a failed start is taken here, since QProcess emits no finished() for it. A crash is
    // reported through finished() too and would otherwise be handled twice.
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) failed_to_start();
    });
    // Timer, first text and started() all come before start(): if the start fails inside that
    // call, end() has already stopped the timer, and starting it afterwards would leave it running
    // for no process.
    tick_.start();
    tick();
    emit started();
    // A program that cannot start may say so before start() returns: nothing follows it here.
    process_->start();
    return running();
}

// Only asks the program to end and returns; the run is over when finished() arrives. A second
// request is ignored, so it cannot restart the grace period.
void RunFit::cancel() {
    if (!process_ || cancelled_) return;
    // Set before the signal goes out, because finished() looks at it first: a program that catches
    // SIGTERM and exits with 0 still counts as cancelled.
    cancelled_ = true;
    if (FitLog* log = fit_log()) log->add_note(tr("Cancel: ending %1…").arg(QFileInfo(program_).fileName()));
    const qint64 pid = process_->processId();
    if (pid <= 0 || ::kill(-static_cast<pid_t>(pid), SIGTERM) != 0) process_->terminate();
    kill_.start();
}

// Output comes in chunks that can break anywhere, so only complete lines are passed on and the
// rest waits for the next chunk: "ab\ncd" gives the line "ab" and keeps "cd". Decoding whole lines
// also keeps a multibyte character from being cut in two.
void RunFit::output() {
    if (!process_) return;
    pending_output_ += process_->readAllStandardOutput();
    qsizetype start = 0;
    for (qsizetype nl; (nl = pending_output_.indexOf('\n', start)) >= 0; start = nl + 1)
        take_line(QString::fromLocal8Bit(pending_output_.mid(start, nl - start)));
    // Here start is one past the last newline, or 0 when there was none, and then nothing is
    // removed.
    pending_output_.remove(0, start);
}

// Logs the line, then looks in it for the two marks of progress. A match updates the count and
// calls tick() at once, so the progress shown does not wait for the next second.
void RunFit::take_line(QString line) {
    if (line.endsWith('\r')) line.chop(1);
    if (FitLog* log = fit_log()) log->add_output(line);
    static const QRegularExpression fitting(QStringLiteral("^\\s*Fitting Line\\s+(\\d+)"));
    static const QRegularExpression iteration(QStringLiteral("END OF ITERATION\\s+(\\d+)"));
    if (const QRegularExpressionMatch m = fitting.match(line); m.hasMatch()) {
        fitting_line_ = m.captured(1).toInt();
        tick();
    } else if (const QRegularExpressionMatch m = iteration.match(line); m.hasMatch()) {
        iterations_done_ = m.captured(1).toInt();
        // The line count belongs to the iteration just finished; at 0 it drops out of the text
        // until the next "Fitting Line" arrives.
        fitting_line_ = 0;
        tick();
    }
}

QString RunFit::state_text() const {
    QString text =
        tr("Fitting %1 with %2: %3").arg(name_, QFileInfo(program_).fileName(), clock_text(clock_.elapsed()));
    QStringList progress;
    if (fitting_line_ > 0)
        progress << (records_ > 0 ? tr("line %1 of %2").arg(fitting_line_).arg(records_)
                                  : tr("line %1").arg(fitting_line_));
    if (iterations_done_ > 0)
        progress << (iterations_done_ == 1 ? tr("1 iteration done")
                                           : tr("%1 iterations done").arg(iterations_done_));
    if (!progress.isEmpty()) text += QStringLiteral(", ") + progress.join(QStringLiteral(", "));
    return text;
}

void RunFit::tick() {
    // end() clears process_ before it passes on the last output, so a progress mark in that output
    // cannot bring the busy note back.
    if (!process_) return;
    const QString text = state_text();
    if (FitLog* log = fit_log()) log->set_state(text + QStringLiteral("…"), true);
    if (StatusLine* line = status_line())
        line->set_note(NoteSource::busy, text + tr("… (Fit ▸ Cancel fit ends it)"));
}

void RunFit::failed_to_start() {
    if (!process_) return;
    end(run_record::failed_to_start,
        tr("Cannot start the fitting program %1 for %2: %3. Choose it with Fit ▸ Fitting program…")
            .arg(program_, name_, process_->errorString()),
        false, true);
}

// Sorts the end of the program into cancelled, ended by a signal, non-zero exit, no new listing,
// or success. Only success asks end() to read the listing.
void RunFit::finished(int code, QProcess::ExitStatus status) {
    if (!process_) return;
    const QString program = QFileInfo(program_).fileName();
    const QString after = duration_text(clock_.nsecsElapsed() / 1e9);
    const QString fit = name_ + QStringLiteral(".fit");
    // Tested first, since a cancelled program also shows up as a crash or a non-zero exit, which
    // would be reported as a failure.
    if (cancelled_) {
        end(run_record::cancelled,
            tr("Fit of %1 cancelled after %2; the listing shown is kept.").arg(name_, after), false, false);
        return;
    }
    // For a crash the code is the signal's number: signal 11 is recorded as status 139.
    if (status == QProcess::CrashExit) {
        // As a shell reports a program a signal ended.
        end(QString::number(128 + code),
            tr("The fit of %1 failed: %2 was ended by signal %3 after %4; the listing shown is kept.")
                .arg(name_, program)
                .arg(code)
                .arg(after),
            false, true);
        return;
    }
    if (code != 0) {
        end(QString::number(code),
            tr("The fit of %1 failed: %2 ended with exit status %3 after %4; the listing shown is kept (its "
               "output is in the Fit log).")
                .arg(name_, program)
                .arg(code)
                .arg(after),
            false, true);
        return;
    }
    // Exit status 0 is not enough. If the listing is missing or its stamp has not moved, reading
    // it would present the old fit as a new one.
    const FileStamp now = stamp_of(file_in(folder_, fit));
    if (!now.exists || now == before_.fit) {
        end(QStringLiteral("0"),
            tr("%1 ended with exit status 0 after %2 but wrote no new %3; the listing shown is kept.")
                .arg(program, after, fit),
            false, true);
        return;
    }
    end(QStringLiteral("0"), tr("%1 ended with exit status 0 after %2.").arg(program, after), true, false);
}

// The common ending for a run whose record was begun, whether or not a program started. It first
// lets go of the process, then closes the record, reads the listing if asked, releases the
// follower, resets the controls and reports.
void RunFit::end(const QString& status, const QString& summary, bool read_listing, bool failure) {
    tick_.stop();
    kill_.stop();
    if (process_) {
        // What is still buffered has to be fetched now; once the process is disconnected, output()
        // is no longer called for it.
        pending_output_ += process_->readAllStandardOutput();
        process_->disconnect(this);
        // Deleted later, because end() is usually running inside one of this process's own
        // signals.
        process_->deleteLater();
        process_ = nullptr;
    }
    if (!pending_output_.isEmpty()) take_line(QString::fromLocal8Bit(pending_output_));
    pending_output_.clear();
    // Taken before the files are kept and the listing is read, so the duration is the program's
    // and not that of the work after it.
    const double seconds = clock_.nsecsElapsed() / 1e9;

    // What the run rewrote goes with its record; an old file it left alone would belong to another run.
    std::vector<std::string> outputs;
    for (const QString& ext : {QStringLiteral(".fit"), QStringLiteral(".var")}) {
        const QString file = name_ + ext;
        const FileStamp now = stamp_of(file_in(folder_, file));
        if (now.exists && now != (ext == QStringLiteral(".fit") ? before_.fit : before_.var))
            outputs.push_back(QFile::encodeName(file).toStdString());
    }
    run_record::RunInfo info{started_, seconds, status.toStdString(), program_.toStdString(), {}};
    for (const QString& c : changes_) info.changes.push_back(c.toStdString());
    // The record is closed before the listing is read, so it is complete even if the new listing
    // cannot be loaded. A problem here only adds a note and does not make the run a failure.
    const std::string not_kept = run_record::end_run(record_, fs_path(folder_), outputs, info);

    const QString run_name = QString::fromStdString(record_.filename().string());
    const QString par = name_ + QStringLiteral(".par"), bak = name_ + QStringLiteral(".bak");
    const bool par_new = stamp_of(file_in(folder_, par)) != before_.par;
    const FileStamp bak_now = stamp_of(file_in(folder_, bak));
    QStringList notes{summary};
    // A .bak whose stamp did not change comes from some earlier time and is not what this run
    // read, so in that case only the copy in the record is named.
    if (par_new && bak_now.exists && bak_now != before_.bak)
        notes << tr("%1 was rewritten with the fitted parameters; the %1 this run read is kept as %2 (and in "
                    "%3.runs/%4).")
                     .arg(par, bak, name_, run_name);
    else if (par_new)
        notes
            << tr("%1 was rewritten; the %1 this run read is kept in %2.runs/%3.").arg(par, name_, run_name);
    else if (status != run_record::failed_to_start)
        notes << tr("%1 was not changed.").arg(par);
    if (!not_kept.empty())
        notes << tr("Not all of the run could be kept in %1.runs/%2: %3")
                     .arg(name_, run_name, QString::fromLocal8Bit(not_kept.c_str()));

    bool read = false;
    QString said = summary;
    if (read_listing) {
        QString why;
        // The follower is still held here, so the watcher does not act on the same changed file
        // while it is being loaded.
        read = read_again(&why);
        if (read) {
            int shown = 0;
            // Read back from the control, which redraw_last has set during the load, so the
            // message names the iteration on screen.
            GetCtrlVal(hub_.panel(), PANEL_ITERATION, &shown);
            notes << tr("%1 read again: iteration %2, the new fit.")
                         .arg(name_ + QStringLiteral(".fit"))
                         .arg(shown);
            said = tr("Fit of %1 done in %2 (exit status 0); %1.fit read again, iteration %3")
                       .arg(name_, duration_text(seconds))
                       .arg(shown);
        } else {
            notes << why;
            said = summary + QStringLiteral(" ") + why;
            // The program succeeded but its result is not shown, and that is worth a popup too.
            failure = true;
        }
    }
    if (FitLog* log = fit_log())
        for (const QString& n : notes) log->add_note(n);
    // Whatever the run did to the file has been read or is meant to stay unread.
    if (follower_) follower_->set_held(false);
    set_running(false);
    if (FitLog* log = fit_log()) log->set_state(said, false);
    if (StatusLine* line = status_line()) {
        line->set_note(NoteSource::busy, {});
        line->set_note(NoteSource::follow, said);
    }
    // Comes after the follower is released and the controls are reset, so the window is ready for
    // another run by then. ended() follows when the popup returns.
    if (failure) popup(said);
    emit ended(read);
}

// Loads the run's listing again and puts the selection back on the same record. On failure it
// gives the reason in `why` and leaves the selection alone.
bool RunFit::read_again(QString* why) {
    const QString fit = name_ + QStringLiteral(".fit");
    // Another listing may have been opened during the run; loading this one now would replace it
    // unasked.
    if (QFile::decodeName(QByteArray(fitpath)) != listing_) {
        *why = tr("Another listing is shown now, so %1 was not read; open it to see the new fit.").arg(fit);
        return false;
    }
    // The selected line as the inputs know it: its row number changes when records before it go.
    selected_ = {};
    // Without a table, or with no valid row selected, selected_.any stays false and reselect()
    // does nothing.
    if (const FitTable* t = hub_.table(); t && hub_.selected_row() >= 0 && hub_.selected_row() < t->rows) {
        const int row = hub_.selected_row();
        selected_.any = true;
        // The values are copied out before the load, since reselect() has to compare them with the
        // table as it is afterwards.
        for (int k = 0; k < 2 * table_dqn(*t); ++k) selected_.qn.push_back(t->qn_run(k)[row]);
        selected_.frequency = t->mfs[row];
        selected_.line = t->line_number(row);
    }
    const QByteArray path = QFile::encodeName(listing_);
    // Raised for this one load only, so that later redraws leave the iteration the user picks
    // alone.
    on_last_iteration = true;
    const LoadOutcome outcome = load_path(path.constData(), load_nqn_check.used);
    on_last_iteration = false;
    if (!outcome.ok) {
        *why = tr("The new listing could not be read, so the one shown is kept: %1")
                   .arg(QString::fromLocal8Bit(outcome.message.c_str()));
        return false;
    }
    reselect();
    return true;
}

void RunFit::reselect() {
    if (!selected_.any) return;
    const FitTable* t = hub_.table();
    // With a different number of qn values per row no row can be compared with the old one, so the
    // selection is cleared.
    if (!t || 2 * table_dqn(*t) != static_cast<int>(selected_.qn.size())) {
        hub_.select(-1);
        return;
    }
    // Half a unit of the last digit the listing prints: the same record printed again.
    const double within = 0.5 * std::pow(10.0, -t->decimals[0]) + 1e-9;
    // -1 stands for no match and clears the selection at the end; INT_MAX lets the first match
    // win. If the old line number was 40 and the matches are 38 and 43, the distances 2 and 3
    // choose 38. On a tie the earlier row stays.
    int best = -1, distance = INT_MAX;
    for (int i = 0; i < t->rows; ++i) {
        // With three decimals the limit is 0.0005 plus a tiny allowance for rounding in the
        // arithmetic: 1000.123 does not match 1000.124, which is 0.001 away.
        if (std::fabs(t->mfs[i] - selected_.frequency) > within) continue;
        bool same = true;
        for (std::size_t k = 0; same && k < selected_.qn.size(); ++k)
            same = t->qn_run(static_cast<int>(k))[i] == selected_.qn[k];
        // A line measured twice: the one nearest its old place.
        if (same && std::abs(t->line_number(i) - selected_.line) < distance) {
            best = i;
            distance = std::abs(t->line_number(i) - selected_.line);
        }
    }
    // Gone from the fit: no other line takes its place.
    hub_.select(best);
}

// Keeps the button, the menu entries and the log in step. The button and the entries are tested
// because the button may have found no place and the menu is made separately. Switching off sets
// no text; end() writes the closing one.
void RunFit::set_running(bool on) {
    if (button_) button_->setEnabled(!on);
    if (run_action_) run_action_->setEnabled(!on);
    if (cancel_action_) cancel_action_->setEnabled(on);
    if (FitLog* log = fit_log()) {
        if (on)
            log->set_state(tr("Starting %1 on %2…").arg(QFileInfo(program_).fileName(), name_), true);
        else
            log->cancel_button()->setEnabled(false);
    }
}

void RunFit::choose_program() {
    const QString current = Settings().fit_program();
    // Finds where the dialog starts: the folder of the current program, looked up on PATH if it is
    // a bare name. A name not found there gives an empty start folder.
    const QString found = current.contains('/') ? current : QStandardPaths::findExecutable(current);
    const QByteArray start = QFile::encodeName(found.isEmpty() ? QString() : QFileInfo(found).absolutePath());
    char path[RT_PATH_MAX] = {};
    const int chosen =
        FileSelectPopup(start.constData(), "*", "", "Fitting program", VAL_SELECT_BUTTON, 0, 0, 1, 0, path);
    // Covers a cancelled dialog as well as an error; the setting stays as it was.
    if (chosen <= 0) return;
    const QFileInfo f(QFile::decodeName(QByteArray(path)));
    if (!f.isFile() || !f.isExecutable()) {
        MessagePopup("Fitting program", tr("%1 is not an executable file; Run fit still runs %2.")
                                            .arg(f.absoluteFilePath(), current)
                                            .toUtf8()
                                            .constData());
        return;
    }
    // Stored as an absolute path. It therefore contains a slash, and resolved_program uses it
    // directly, whatever the listing's folder or PATH.
    Settings().set_fit_program(f.absoluteFilePath());
    if (program_action_) program_action_->setText(tr("Fitting &program… (%1)").arg(f.fileName()));
    if (StatusLine* line = status_line())
        line->set_note(NoteSource::follow, tr("Run fit now runs %1").arg(f.absoluteFilePath()));
}

void RunFit::place_button() {
    auto* b = new QPushButton(tr("R&un fit"));
    b->setObjectName(QStringLiteral("runFitButton"));
    b->setToolTip(tr("Run the fitting program on NAME.par and NAME.lin beside the listing, then read the "
                     "new NAME.fit (Ctrl+R); each run is kept in NAME.runs/"));
    b->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // Tries the place beside Load first, then a row of its own below. If neither takes the button
    // it is still ours to delete, and button_ stays unset.
    if (!host::add_beside(hub_.panel(), PANEL_LOAD, b) &&
        !host::add_row_below(hub_.panel(), PANEL_LOAD, {b})) {
        delete b;
        return;
    }
    button_ = b;
    connect(b, &QPushButton::clicked, this, [this] { run(); });
}

// Needs place_button to have run before it, since the Run entry copies the button's state. Without
// a menu it returns early, and the preferences row is not added either.
void RunFit::make_menu() {
    QMenu* menu = host::menu(hub_.panel(), tr("F&it"));
    if (!menu) return;
    // Ctrl+R is the button's own shortcut: shown here, not taken a second time (an ambiguous shortcut
    // fires neither).
    run_action_ = menu->addAction(tr("&Run fit") + QStringLiteral("\t") +
                                  QKeySequence(Qt::CTRL | Qt::Key_R).toString(QKeySequence::NativeText));
    run_action_->setObjectName(QStringLiteral("runFitAction"));
    connect(run_action_, &QAction::triggered, this, [this] { run(); });
    cancel_action_ = menu->addAction(tr("&Cancel fit"));
    cancel_action_->setObjectName(QStringLiteral("cancelFitAction"));
    // The menu can be made while a fit is already running, so Cancel starts from the actual state.
    cancel_action_->setEnabled(running());
    connect(cancel_action_, &QAction::triggered, this, [this] { cancel(); });
    menu->addSeparator();
    const QString program = Settings().fit_program();
    program_action_ = menu->addAction(tr("Fitting &program… (%1)").arg(QFileInfo(program).fileName()));
    program_action_->setObjectName(QStringLiteral("fitProgramAction"));
    program_action_->setToolTip(tr("The program Run fit starts: a file, or a name looked up on PATH"));
    connect(program_action_, &QAction::triggered, this, [this] { choose_program(); });
    // The program may have been set elsewhere (the preferences) since.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        if (program_action_)
            program_action_->setText(
                tr("Fitting &program… (%1)").arg(QFileInfo(Settings().fit_program()).fileName()));
    });
    // Run is greyed out from the start if the button is, as it is during a run.
    if (run_action_ && button_) run_action_->setEnabled(button_->isEnabled());
    add_program_preference();
}

void RunFit::add_program_preference() {
    // The same setting as the menu's entry: a name looked up on PATH or a file, typed or chosen.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QLineEdit(Settings().fit_program());
    edit->setObjectName(QStringLiteral("fitProgramEdit"));
    edit->setToolTip(
        tr("The program Run fit starts: a file, or a name looked up on PATH (spfit when empty)"));
    auto* choose = new QPushButton(tr("Choose…"));
    choose->setObjectName(QStringLiteral("fitProgramChoose"));
    layout->addWidget(edit, 1);
    layout->addWidget(choose);
    // The setting is read back after it is stored, so the field shows what was really kept, which
    // need not be the text typed.
    connect(edit, &QLineEdit::editingFinished, this, [edit] {
        Settings().set_fit_program(edit->text());
        edit->setText(Settings().fit_program());
    });
    connect(choose, &QPushButton::clicked, this, [this, edit] {
        // This returns after a cancelled or refused choice too; the field then just shows the
        // unchanged setting again.
        choose_program();
        edit->setText(Settings().fit_program());
    });
    // A row the preferences do not take is deleted here, along with the field and button its
    // layout has made its children.
    if (!add_preferences_row(hub_.panel(), tr("Fitting"), tr("Fitting program"), row)) delete row;
}

RunFit* run_fit() {
    return the_runner;
}

// Returns the existing runner if there is one, or null without a window. The top window is the
// runner's parent, so the two go together. redraw_last is not taken as its own inner callback,
// which would make it call itself without end.
RunFit* attach_run_fit(Hub& hub, Follower* follower) {
    QWidget* top = host::panel_top(hub.panel());
    if (!top || the_runner) return the_runner;
    auto* runner = new RunFit(hub, follower, top, top);
    runner->setObjectName(QStringLiteral("runFit"));
    the_runner = runner;
    runner->place_button();
    // Wrapped once: a window made again keeps the chain as it was (other wrappers may sit outside).
    if (!inner_redraw && load_redraw != redraw_last) inner_redraw = load_redraw;
    load_redraw = redraw_last;
    return runner;
}

// Separate from attach_run_fit so that the menu can be made at its own moment; a null runner, from
// a failed attach, is simply passed over.
void attach_run_fit_menu(RunFit* runner) {
    if (runner) runner->make_menu();
}

} // namespace inspect
