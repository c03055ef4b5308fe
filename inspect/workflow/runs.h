// SPDX-License-Identifier: GPL-3.0-or-later
// The runs kept beside a listing (NAME.runs/), a reload changed from outside kept as a run, a run's
// inputs put back, and comparing the listing with a run or with another listing.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

#include "follow.h"
#include "runs_view.h"

namespace inspect {

class Hub;

// NAME.runs beside the listing NAME.fit (NAME is the file's name without ".fit").
QString runs_folder_of(const QString& listing);
// The path of NAME.<ext> beside the listing: "par" gives NAME.par.
QString beside(const QString& listing, const char* ext);

// What a run's NAME.fit gave, kept while the file stays as it was: a run's listing is read once.
struct RunFitCache {
    struct Entry {
        FileStamp stamp;
        int dqn = 0;
        bool ok = false;
        ListingFigures figures;
        QString problem;
    };
    std::map<QString, Entry> entries;
};

// Every run kept for `listing`, oldest first, each with its NAME.fit read with `dqn` quantum numbers
// per state (through `cache` when given). A run whose listing does not read names the reason
// (fit_problem) and stays a row.
std::vector<RunRow> read_runs(const QString& listing, int dqn, RunFitCache* cache = nullptr);

// Keeps the listing's files as they are now (NAME.fit, .par, .lin, .var: those there) as a new run
// with `status` and `changes` in its run.txt; `started` (UTC) names its folder. Returns the folder's
// name, or empty with `reason`.
QString keep_run(const QString& listing, const QString& status, const QStringList& changes,
                 const QDateTime& started, QString& reason);

// Hooks the other parts of the fitting loop join, each setting its own (none until they do): whether a
// run started from fitlens is going on (its rewrite of the listing is its own run, not one from
// outside), and the line-list editor's changes not yet saved, in words, with a call that drops them.
struct RunsHooks {
    std::function<bool()> fit_running;
    std::function<QStringList()> pending_line_changes;
    std::function<void()> discard_line_changes;
};
RunsHooks& runs_hooks();

// What the Runs view and the comparison view are made of, for the window to dock.
struct RunsDocks {
    QWidget* runs = nullptr;
    QWidget* comparison = nullptr;
};

// Follows the listing: reads its runs after every load, keeps a reload of a listing changed on disk
// (with no run from fitlens going on) as a run with status "outside", and carries out the Runs view's
// and the Compare menu's commands.
class RunsKeeper : public QObject {
    Q_OBJECT

  public:
    RunsKeeper(Hub& hub, RunsView* view);

    RunsView* view() const { return view_; }
    // Reads the runs folder again.
    void rescan();
    // Compares the listing shown with run `k` of the view, or with the listing at `path`. False (with a
    // message naming the file and the reason) when it cannot be read.
    bool compare_with_run(int k);
    bool compare_with_file(const QString& path);
    // Asks for a run (a list of the runs that wrote a listing), or for a file, then compares.
    void compare_with_run_command();
    void compare_with_listing_command();
    // Puts run `k`'s NAME.par and NAME.lin back beside the listing, after keeping the current files as
    // a run and, when the line list holds changes not saved, asking whether to drop them.
    bool restore_inputs(int k);

  signals:
    // A reload changed from outside was kept as run `id`.
    void outside_kept(const QString& id);

  private:
    void refreshed(bool listing_changed);
    void watch_folders();

    Hub& hub_;
    RunsView* view_;
    QString path_;    // the listing last loaded
    FileStamp stamp_; // it, as that load found it
    QFileSystemWatcher watcher_;
    QTimer rescan_;
    RunFitCache cache_;
};

// Makes the Runs view and the comparison view and the Compare menu. Called once, from inspect_attach.
RunsDocks attach_runs(Hub& hub);
// The keeper attach_runs made, or null.
RunsKeeper* runs_keeper();

} // namespace inspect
