// SPDX-License-Identifier: GPL-3.0-or-later
// The runs folder beside a listing, outside changes kept as runs, restoring a run's inputs, comparisons.
#include "runs.h"

#include "host.h"
#include "hub.h"
#include "load_file.h"
#include "panel.h"
#include "save.h"
#include "scan.h"
#include "store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace inspect {
namespace {

// Keeps the list of runs shown in step with the folder beside the listing, and lets a kept run be
// compared with or have its inputs restored. Hub refreshes and folder changes both end in
// RunsKeeper::rescan, which reads the run folders through a cache, hands the rows to the view and
// renews the watched folders. A refresh that finds the same listing changed on disk may first
// store it through keep_run, and a restore uses keep_run too, before it overwrites anything. The
// view names a run by its index in the rows it was last given, so an index holds only until the
// next rescan.
RunsHooks hooks;
// Set by attach_runs and set back to null when the keeper is destroyed.
RunsKeeper* the_keeper = nullptr;

// Decides which folders count as runs: "20261219-085301-2" matches with the captures
// "20261219-085301" and "2", while a folder of another form is left out of the list.
const QRegularExpression run_name(QStringLiteral("^(\\d{8}-\\d{6})(?:-(\\d+))?$"));

// Drops the extension in either case, so "A.fit" and "A.FIT" both give "A"; a name with another
// ending is returned unchanged.
QString base_name(const QString& listing) {
    const QString file = QFileInfo(listing).fileName();
    return file.endsWith(QStringLiteral(".fit"), Qt::CaseInsensitive) ? file.chopped(4) : file;
}

// Runs sort by time, then by the number a second one of the same second gets.
std::pair<QString, int> run_key(const QString& id) {
    // A folder without a number counts as 1, because the next one of that second is named -2.
    // Comparing the number as an integer puts -2 before -10, which a comparison of the names as
    // text would reverse.
    const QRegularExpressionMatch m = run_name.match(id);
    return {m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt()};
}

// The whole file, or a null array with `reason`.
QByteArray read_whole(const QString& path, QString& reason) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        reason = f.errorString();
        return {};
    }
    QByteArray bytes = f.readAll();
    // Callers take a null array as failure, so an empty file that was read must come back as empty
    // but not null.
    if (bytes.isNull()) bytes = QByteArray("");
    return bytes;
}

// Reads a listing on its own, beside the one shown, with `dqn` quantum numbers per state.
std::shared_ptr<OtherListing> read_listing(const QString& path, int dqn, QString& reason) {
    std::string why;
    const QByteArray name = QFile::encodeName(path);
    std::FILE* f = open_listing(name.constData(), why);
    if (!f) {
        reason = QString::fromStdString(why);
        return nullptr;
    }
    auto other = std::make_shared<OtherListing>();
    const ScanResult r = scan_stream(f, dqn, other->store);
    // Closed before the result is looked at, so the failing path does not leave the file open.
    std::fclose(f);
    if (!r.ok) {
        reason = QString::fromStdString(r.reason);
        return nullptr;
    }
    other->path = name.toStdString();
    other->title = QFileInfo(path).fileName().toStdString();
    return other;
}

// Splits each line at its first colon only, so "started: 2026-12-19T08:53:01Z" keeps the colons of
// the time. Lines without a key and keys not used here, such as "seconds", are passed over; each
// "change" line adds to the list, while a repeated "started" or "status" replaces the earlier
// value.
void parse_run_txt(const QByteArray& text, RunRow& run) {
    for (const QString& line : QString::fromUtf8(text).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QString key = line.left(colon).trimmed();
        const QString value = line.mid(colon + 1).trimmed();
        if (key == QLatin1String("started"))
            run.started = value;
        else if (key == QLatin1String("status"))
            run.status = value;
        else if (key == QLatin1String("change"))
            run.changes << value;
    }
}

QString current_listing() {
    return QFile::decodeName(QByteArray(fitpath));
}

} // namespace

// The path is absolute whatever form `listing` has: for /d/A.fit it is /d/A.runs.
QString runs_folder_of(const QString& listing) {
    const QFileInfo info(listing);
    return info.absoluteDir().filePath(base_name(listing) + QStringLiteral(".runs"));
}

QString beside(const QString& listing, const char* ext) {
    return QFileInfo(listing).absoluteDir().filePath(base_name(listing) + '.' + QLatin1String(ext));
}

namespace {

// The runs' folder names, oldest first.
QStringList run_ids(const QDir& folder) {
    QStringList ids = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ids.erase(std::remove_if(ids.begin(), ids.end(),
                             [](const QString& id) { return !run_name.match(id).hasMatch(); }),
              ids.end());
    std::sort(ids.begin(), ids.end(),
              [](const QString& a, const QString& b) { return run_key(a) < run_key(b); });
    return ids;
}

} // namespace

// Gives one row per run folder, oldest first, including runs whose listing is missing or
// unreadable; those carry the problem as text instead of figures. With a cache, a listing is
// scanned again only when its stamp or `dqn` differs from what was stored. Without one, every
// listing present is scanned on each call.
std::vector<RunRow> read_runs(const QString& listing, int dqn, RunFitCache* cache) {
    std::vector<RunRow> runs;
    const QDir folder(runs_folder_of(listing));
    if (!folder.exists()) return runs;
    const QString name = base_name(listing);
    const QStringList ids = run_ids(folder);
    for (const QString& id : ids) {
        RunRow run;
        run.id = id;
        run.folder = folder.filePath(id);
        const QDir dir(run.folder);
        QString reason;
        const QByteArray txt = read_whole(dir.filePath(QStringLiteral("run.txt")), reason);
        // A run without a readable run.txt still gets its row, with the fields run.txt would have
        // filled left at their defaults.
        if (!txt.isNull()) parse_run_txt(txt, run);
        // Both files must be there, since a restore needs the pair.
        run.has_inputs = QFileInfo(dir.filePath(name + ".par")).isFile() &&
                         QFileInfo(dir.filePath(name + ".lin")).isFile();
        const QString fit = dir.filePath(name + ".fit");
        const FileStamp stamp = stamp_of(fit);
        RunFitCache::Entry* known = nullptr;
        if (cache) {
            auto at = cache->entries.find(fit);
            // `dqn` is part of the match because it sets how the listing's quantum numbers are
            // read: an unchanged file must be scanned again when it changes.
            if (at != cache->entries.end() && at->second.stamp == stamp && at->second.dqn == dqn)
                known = &at->second;
        }
        if (!known) {
            // Failures are stored like successes, so a listing that cannot be read is not tried
            // again on every rescan while its stamp stays the same.
            RunFitCache::Entry e;
            e.stamp = stamp;
            e.dqn = dqn;
            if (!stamp.exists) {
                e.problem = QStringLiteral("no listing");
            } else if (auto other = read_listing(fit, dqn, reason)) {
                e.ok = true;
                e.figures = figures_of(other->store, final_block(other->store));
            } else {
                e.problem = QStringLiteral("%1: %2").arg(QFileInfo(fit).fileName(), reason);
            }
            // Without a cache the entry lives only in this block, so the row is filled here and
            // not through `known`, which would point to an entry already gone.
            if (!cache) {
                run.has_fit = e.ok;
                run.figures = e.figures;
                run.fit_problem = e.problem;
                runs.push_back(std::move(run));
                continue;
            }
            // Points to the copy inside the map, which outlives `e`, and replaces an entry whose
            // stamp or `dqn` no longer matched.
            known = &(cache->entries[fit] = e);
        }
        run.has_fit = known->ok;
        run.figures = known->figures;
        run.fit_problem = known->problem;
        runs.push_back(std::move(run));
    }
    return runs;
}

// Copies the current listing, inputs and variance file into a new run folder and returns the
// folder's name, or an empty string with `reason` set. It stops at the first file that cannot be
// read or written.
QString keep_run(const QString& listing, const QString& status, const QStringList& changes,
                 const QDateTime& started, QString& reason) {
    QDir runs(runs_folder_of(listing));
    if (!runs.exists() && !QDir().mkpath(runs.path())) {
        reason = QStringLiteral("the folder %1 could not be made").arg(runs.path());
        return {};
    }
    // The same form, in UTC, as run_record::folder_stamp gives, so runs kept here and runs started
    // from fitlens share one numbering and are both matched by run_name.
    const QString stem = started.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString id;
    // mkdir fails on a folder that is there: a second run of the same second takes the next number.
    for (int n = 1; n < 1000 && id.isEmpty(); ++n) {
        const QString candidate = n == 1 ? stem : QStringLiteral("%1-%2").arg(stem).arg(n);
        if (runs.mkdir(candidate)) id = candidate;
    }
    if (id.isEmpty()) {
        reason = QStringLiteral("no new folder could be made in %1").arg(runs.path());
        return {};
    }
    const QDir dir(runs.filePath(id));
    const QString name = base_name(listing);
    for (const char* ext : {"fit", "par", "lin", "var"}) {
        const QString from = beside(listing, ext);
        // A file that is not there is no failure: the run is kept with those that exist.
        if (!QFileInfo(from).isFile()) continue;
        const QByteArray bytes = read_whole(from, reason);
        if (bytes.isNull()) {
            reason = QStringLiteral("%1: %2").arg(from, reason);
            return {};
        }
        reason = write_whole_file(dir.filePath(name + '.' + QLatin1String(ext)), bytes);
        if (!reason.isEmpty()) return {};
    }
    // Qt::ISODate on a UTC time ends in "Z", so the line has the same form as the one written by
    // run_record.
    QString text =
        QStringLiteral("started: %1\nstatus: %2\n").arg(started.toUTC().toString(Qt::ISODate), status);
    for (const QString& c : changes) text += QStringLiteral("change: %1\n").arg(c);
    // Comes after the copies, so a folder that has run.txt had each file that was found copied in
    // full.
    reason = write_whole_file(dir.filePath(QStringLiteral("run.txt")), text.toUtf8());
    return reason.isEmpty() ? id : QString();
}

// Hands out the shared hooks themselves, so what a caller sets takes effect here. A hook may stay
// unset: each is tested before it is called.
RunsHooks& runs_hooks() {
    return hooks;
}

// The hub is the parent and so deletes the keeper. The closing call to refreshed takes up a
// listing loaded before the keeper was made: it notes the path and stamp and shows the runs.
RunsKeeper::RunsKeeper(Hub& hub, RunsView* view) : QObject(&hub), hub_(hub), view_(view) {
    rescan_.setSingleShot(true);
    // A run writes several files: read the folder once they are there.
    rescan_.setInterval(200);
    connect(&rescan_, &QTimer::timeout, this, [this] { rescan(); });
    // Each change starts the 200 ms again, so a burst of file writes leads to one rescan after the
    // last of them.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { rescan_.start(); });
    connect(&hub, &Hub::refreshed, this, [this](bool listing_changed) { refreshed(listing_changed); });
    connect(view_, &RunsView::compare_requested, this, [this](int k) { compare_with_run(k); });
    connect(view_, &RunsView::restore_requested, this, [this](int k) { restore_inputs(k); });
    refreshed(true);
}

void RunsKeeper::refreshed(bool listing_changed) {
    if (!listing_changed) return;
    const QString path = current_listing();
    const FileStamp now = stamp_of(path);
    // Only a reload of the same file that changed on disk since it was read: a first load is no run.
    const bool reread = !path.isEmpty() && path == path_ && stamp_.exists && now != stamp_;
    // Updated even when nothing is kept below. After a reload of a half-written listing, the next
    // reload is compared with that state, so the completed file still counts as changed.
    path_ = path;
    stamp_ = now;
    // A listing still being written is not yet what the run wrote: it is kept once it is complete.
    if (reread && !fit_incomplete && !(hooks.fit_running && hooks.fit_running())) {
        // A run from fitlens keeps the listing it wrote: the same bytes are that run, not another.
        const QDir folder(runs_folder_of(path));
        const QStringList ids = run_ids(folder);
        QString reason;
        const QByteArray bytes = read_whole(path, reason);
        bool kept = false;
        // Goes from the newest run back to the first that has a listing and compares only with
        // that one. A listing that returns to the bytes of an older run is therefore kept as a new
        // run.
        for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
            const QString fit = QDir(folder.filePath(*id)).filePath(base_name(path) + ".fit");
            if (!QFileInfo::exists(fit)) continue;
            QString why;
            kept = read_whole(fit, why) == bytes;
            break;
        }
        if (!kept && !bytes.isNull()) {
            const QFileInfo info(path);
            // The start of an outside run is not known, so the listing's modification time stands
            // for it and gives the folder its name.
            const QString id = keep_run(path, QStringLiteral("outside"), {}, info.lastModified(), reason);
            if (id.isEmpty())
                view_->set_note(QStringLiteral("%1 changed on disk, but it could not be kept as a run: %2")
                                    .arg(info.fileName(), reason));
            else {
                view_->set_note(QStringLiteral("%1 changed on disk outside fitlens: kept as run %2.")
                                    .arg(info.fileName(), id));
                emit outside_kept(id);
            }
        }
    }
    rescan();
}

void RunsKeeper::watch_folders() {
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    if (path_.isEmpty()) return;
    const QString runs = runs_folder_of(path_);
    // The listing's folder sees NAME.runs arrive; NAME.runs sees each run's folder arrive.
    QStringList folders{QFileInfo(path_).absolutePath()};
    if (QFileInfo(runs).isDir()) folders << runs;
    watcher_.addPaths(folders);
}

void RunsKeeper::rescan() {
    // This scan already covers the changes a waiting timer was started for.
    rescan_.stop();
    view_->set_runs(path_.isEmpty() ? std::vector<RunRow>{} : read_runs(path_, ::dqn, &cache_));
    watch_folders();
}

bool RunsKeeper::compare_with_run(int k) {
    const std::vector<RunRow>& runs = view_->runs();
    // `k` is an index into the view's rows, in which runs without a listing are counted too.
    if (k < 0 || static_cast<std::size_t>(k) >= runs.size()) return false;
    const RunRow& run = runs[static_cast<std::size_t>(k)];
    const QString fit = QDir(run.folder).filePath(base_name(path_) + ".fit");
    QString reason;
    auto other = read_listing(fit, ::dqn, reason);
    if (!other) {
        MessagePopup("Compare with run",
                     QStringLiteral("Run %1 cannot be compared with: %2 could not be read: %3")
                         .arg(run.id, fit, reason)
                         .toUtf8()
                         .constData());
        return false;
    }
    // Replaces the file name read_listing set as title: the listings of all runs of NAME have the
    // same file name, so only the run's id tells them apart.
    other->title = QStringLiteral("run %1").arg(run.id).toStdString();
    hub_.comparison().set_other(std::move(other));
    return true;
}

// Needs a listing to be loaded, and keeps the file name as the title of the other listing. A file
// that cannot be read leaves the present comparison as it is.
bool RunsKeeper::compare_with_file(const QString& path) {
    if (current_listing().isEmpty()) {
        MessagePopup("Compare with another listing",
                     "Load a fit listing first: there is nothing to compare with.");
        return false;
    }
    QString reason;
    auto other = read_listing(path, ::dqn, reason);
    if (!other) {
        MessagePopup("Compare with another listing",
                     QStringLiteral("%1 could not be read: %2").arg(path, reason).toUtf8().constData());
        return false;
    }
    hub_.comparison().set_other(std::move(other));
    return true;
}

void RunsKeeper::compare_with_run_command() {
    // Brings the rows up to date with the folder before the choices are made from them.
    rescan();
    const std::vector<RunRow>& runs = view_->runs();
    QStringList names;
    // Maps a position in the dialog to a row of the view, as runs without a listing are not
    // offered. With rows 0, 1 and 2 and no listing in row 1, it holds 0 and 2, so the second
    // choice opens row 2.
    std::vector<int> index;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        if (!runs[k].has_fit) continue;
        const ListingFigures& f = runs[k].figures;
        names << QStringLiteral("%1 (%2, RMS error %3)")
                     .arg(runs[k].id, runs[k].status)
                     .arg(f.rms_error, 0, 'g', 6);
        index.push_back(static_cast<int>(k));
    }
    if (names.isEmpty()) {
        MessagePopup("Compare with run", path_.isEmpty()
                                             ? "Load a fit listing first: its runs are kept beside it."
                                             : QStringLiteral("No run of %1 with a listing is kept in %2.")
                                                   .arg(QFileInfo(path_).fileName(), runs_folder_of(path_))
                                                   .toUtf8()
                                                   .constData());
        return;
    }
    QInputDialog dialog(host::panel_top(hub_.panel()));
    dialog.setObjectName("compareRunDialog");
    dialog.setWindowTitle("Compare with run");
    dialog.setLabelText("Compare the listing shown with the listing of run:");
    dialog.setComboBoxItems(names);
    dialog.setComboBoxEditable(false);
    // Rows are ordered oldest first, so the newest run with a listing is preselected.
    dialog.setTextValue(names.back());
    if (dialog.exec() != QDialog::Accepted) return;
    // The texts can be told apart by position because each begins with its run's id, which is a
    // folder name and so unique.
    const qsizetype picked = names.indexOf(dialog.textValue());
    if (picked >= 0) compare_with_run(index[static_cast<std::size_t>(picked)]);
}

void RunsKeeper::compare_with_listing_command() {
    char path[RT_PATH_MAX] = "";
    const QByteArray dir = QFile::encodeName(path_.isEmpty() ? QString() : QFileInfo(path_).absolutePath());
    const int chosen = FileSelectPopup(dir.constData(), "*.fit", "", "Compare with another listing",
                                       VAL_LOAD_BUTTON, 0, 0, 1, 0, path);
    // Zero means that no file was chosen and a negative value is an error; neither starts a
    // comparison.
    if (chosen <= 0) return;
    compare_with_file(QFile::decodeName(QByteArray(path)));
}

// Works in a fixed order: read both inputs, ask about unsaved line changes, keep the current files
// as a run, write the inputs, then drop the unsaved changes. Whatever fails or is declined before
// the writing leaves the current .par and .lin untouched. Returns true only when both files were
// written.
bool RunsKeeper::restore_inputs(int k) {
    // A copy, not a reference: the question below runs an event loop in which a rescan can replace
    // the view's rows while `run` is still in use.
    const std::vector<RunRow> runs = view_->runs();
    if (k < 0 || static_cast<std::size_t>(k) >= runs.size() || path_.isEmpty()) return false;
    const RunRow& run = runs[static_cast<std::size_t>(k)];
    const QString name = base_name(path_);
    const QDir dir(run.folder);
    QString reason;
    const QByteArray par = read_whole(dir.filePath(name + ".par"), reason);
    // Skipped when the .par failed, so that `reason` still tells why that file could not be read.
    const QByteArray lin = par.isNull() ? QByteArray() : read_whole(dir.filePath(name + ".lin"), reason);
    if (par.isNull() || lin.isNull()) {
        MessagePopup(
            "Restore this run's inputs",
            QStringLiteral("Run %1 cannot be restored: its %2.par and %2.lin could not be read from %3: %4")
                .arg(run.id, name, run.folder, reason)
                .toUtf8()
                .constData());
        return false;
    }
    const QStringList pending = hooks.pending_line_changes ? hooks.pending_line_changes() : QStringList();
    if (!pending.isEmpty()) {
        QMessageBox ask(
            QMessageBox::Question, "Restore this run's inputs",
            QStringLiteral("Restoring run %1's %2.lin discards these changes to the line list, not yet "
                           "saved:\n\n%3")
                .arg(run.id, name, pending.join('\n')),
            QMessageBox::Discard | QMessageBox::Cancel, host::panel_top(hub_.panel()));
        ask.setObjectName("restoreDiscardDialog");
        // Pressing Enter without choosing must not throw away unsaved line changes.
        ask.setDefaultButton(QMessageBox::Cancel);
        if (ask.exec() != QMessageBox::Discard) return false;
    }
    // The files replaced are kept first: a restore loses nothing.
    const QString kept = keep_run(path_, QStringLiteral("outside"),
                                  {QStringLiteral("kept before restoring the inputs of run %1").arg(run.id)},
                                  QDateTime::currentDateTimeUtc(), reason);
    if (kept.isEmpty()) {
        MessagePopup(
            "Restore this run's inputs",
            QStringLiteral("Run %1 was not restored: the current files could not be kept as a run: %2")
                .arg(run.id, reason)
                .toUtf8()
                .constData());
        return false;
    }
    // The .par goes first and the loop stops at the first failure. If the .lin then fails, the
    // .par is already replaced, which is why the message names the run that holds the files from
    // before.
    for (const auto& [ext, bytes] : {std::pair{"par", &par}, std::pair{"lin", &lin}}) {
        const QString to = beside(path_, ext);
        reason = write_whole_file(to, *bytes);
        if (!reason.isEmpty()) {
            MessagePopup("Restore this run's inputs",
                         QStringLiteral("%1 could not be written: %2 (the files before are kept as run %3)")
                             .arg(to, reason, kept)
                             .toUtf8()
                             .constData());
            rescan();
            return false;
        }
    }
    // Only after both files are written: a failed restore leaves the unsaved changes in place.
    if (!pending.isEmpty() && hooks.discard_line_changes) hooks.discard_line_changes();
    QString note =
        QStringLiteral("Restored %1.par and %1.lin of run %2; the files they replaced are kept as run %3.")
            .arg(name, run.id, kept);
    if (!pending.isEmpty()) note += QStringLiteral(" Discarded: %1.").arg(pending.join("; "));
    view_->set_note(note);
    // Shows the run that was just made from the replaced files.
    rescan();
    return true;
}

// Null before attach_runs and again once the keeper is destroyed.
RunsKeeper* runs_keeper() {
    return the_keeper;
}

RunsDocks attach_runs(Hub& hub) {
    // A second call makes nothing and returns an empty result, so there is at most one keeper at a
    // time.
    if (the_keeper) return {};
    auto* view = new RunsView;
    auto* comparison = new ComparisonView(hub);
    the_keeper = new RunsKeeper(hub, view);
    the_keeper->setObjectName("runsKeeper");
    // The hub deletes the keeper as its child, and this keeps runs_keeper from returning a
    // dangling pointer afterwards.
    QObject::connect(the_keeper, &QObject::destroyed, [] { the_keeper = nullptr; });
    if (QMenu* menu = host::menu(hub.panel(), QObject::tr("&Compare"))) {
        RunsKeeper* keeper = the_keeper;
        QAction* run = menu->addAction(QObject::tr("Compare with &run…"));
        run->setObjectName("compareWithRunAction");
        // The keeper is the context object of the menu's connections, so they end with it and no
        // action calls a deleted keeper.
        QObject::connect(run, &QAction::triggered, keeper, [keeper] { keeper->compare_with_run_command(); });
        QAction* other = menu->addAction(QObject::tr("Compare with another &listing…"));
        other->setObjectName("compareWithListingAction");
        QObject::connect(other, &QAction::triggered, keeper,
                         [keeper] { keeper->compare_with_listing_command(); });
        QAction* stop = menu->addAction(QObject::tr("&Stop comparing"));
        stop->setObjectName("stopComparingAction");
        QObject::connect(stop, &QAction::triggered, keeper, [&hub] { hub.comparison().set_on(false); });
    }
    return {view, comparison};
}

} // namespace inspect
