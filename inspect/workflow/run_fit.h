// SPDX-License-Identifier: GPL-3.0-or-later
// Run fit: the fitting program run as a child on the listing's inputs, its output in the Fit log, Cancel,
// the listing read again when it ends, and each run kept in NAME.runs/.
#pragma once

#include <QAction>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <vector>

#include "follow.h"
#include "run_record.h"

class QWidget;

namespace inspect {

class FitLog;
class Hub;

// Runs the fitting program (Settings::fit_program) on NAME in the folder of the listing shown NAME.fit,
// one run at a time. Before it starts: pending line-list changes are saved (the before-run hook), and
// NAME.par and NAME.lin are copied into the run's folder of NAME.runs/. While it runs: its output goes to
// the Fit log as it comes, the status line shows the time and the progress it prints, and Cancel ends it.
// When it ends: NAME.fit and NAME.var are copied and run.txt is written; a run that ended with status 0
// and rewrote NAME.fit has the listing read once (a watched one too), with the count it was read with, on
// its last iteration, the selected line kept by its quantum numbers and frequency. Anything else says
// why and keeps what is shown.
class RunFit : public QObject {
    Q_OBJECT

  public:
    // Saves what is pending before a run, asking at most once, with `parent` as the dialogs' parent;
    // fills `changes` with one text per change saved. False: do not run (not saved, or the user said so).
    using BeforeRun = std::function<bool(QWidget* parent, QStringList* changes)>;

    RunFit(Hub& hub, Follower* follower, QWidget* window, QObject* parent);
    ~RunFit() override;

    // Null: nothing is ever pending.
    void set_before_run(BeforeRun hook) { before_run_ = std::move(hook); }

    // Starts a run; false (saying why, unless the before-run hook declined) when none was started.
    bool run();
    // Ends the run under way (the program and anything it started), which then ends as cancelled.
    void cancel();
    bool running() const { return process_ != nullptr; }

    // Asks for the fitting program with the file dialog and keeps it.
    void choose_program();

    // The folder of NAME.runs/ that holds the last run's record; empty before the first.
    QString last_run_folder() const { return QString::fromStdString(record_.string()); }

    // The commands, for the window and the tests: the button beside Reload and the menu's actions.
    QPushButton* button() const { return button_; }
    QAction* run_action() const { return run_action_; }
    QAction* cancel_action() const { return cancel_action_; }
    QAction* program_action() const { return program_action_; }

    // Places the button on the panel (beside Load) and makes the Fit menu; called by attach_run_fit.
    void place_button();
    void make_menu();
    void add_program_preference();

  signals:
    void started();
    // The run ended and everything it leads to is done; `read` says whether the listing was read again.
    void ended(bool read);

  private:
    // What was before a run, to tell what it rewrote.
    struct Before {
        FileStamp fit, var, par, bak;
    };
    // The selected line as the fit's inputs know it, to find it again after records were removed.
    struct SelectedLine {
        bool any = false;
        std::vector<int> qn;
        double frequency = 0;
        int line = 0;
    };

    void output();
    void take_line(QString line);
    void tick();
    void finished(int code, QProcess::ExitStatus status);
    void failed_to_start();
    // Ends the run: records it, reads the listing when `read_listing`, says how it ended.
    void end(const QString& status, const QString& summary, bool read_listing, bool failure);
    bool read_again(QString* why);
    void reselect();
    void set_running(bool on);
    void say(const QString& text, bool failure);
    QString state_text() const;

    Hub& hub_;
    QPointer<Follower> follower_;
    QPointer<QWidget> window_;
    BeforeRun before_run_;

    QProcess* process_ = nullptr;
    QTimer tick_;
    QTimer kill_;
    QElapsedTimer clock_;
    run_record::Clock::time_point started_;
    bool cancelled_ = false;
    QString name_, folder_, listing_, program_;
    QStringList changes_;
    Before before_;
    SelectedLine selected_;
    std::filesystem::path record_;
    QByteArray pending_output_;
    int records_ = 0;      // line records in NAME.lin: the progress's whole
    int fitting_line_ = 0; // the last "Fitting Line n"
    int iterations_done_ = 0;

    QPointer<QPushButton> button_;
    QPointer<QAction> run_action_, cancel_action_, program_action_;
};

// The run command made by attach_run_fit; null before.
RunFit* run_fit();

// Makes the run command and puts its button beside Load (call before Reload is placed there, which then
// comes between them). Called once, from attach_workflow.
RunFit* attach_run_fit(Hub& hub, Follower* follower);

// The Fit menu: "Run fit" (Ctrl+R), "Cancel fit", "Fitting program…". Called from attach_workflow, after
// the File menu is made.
void attach_run_fit_menu(RunFit* runner);

} // namespace inspect
