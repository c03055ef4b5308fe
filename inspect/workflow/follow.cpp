// SPDX-License-Identifier: GPL-3.0-or-later
// Reload, reload when the file changes, drop a file on the window, and the busy state of a long load.
#include "follow.h"

#include "host.h"
#include "hub.h"
#include "load_file.h"
#include "panel.h"
#include "status.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QWidget>

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace inspect {
namespace {

QString currentPath() {
    return QFile::decodeName(QByteArray(fitpath));
}

int panel_nqn(int panel) {
    int nqn = 0;
    GetCtrlVal(panel, PANEL_NQN, &nqn);
    return nqn;
}

// A reload's, the watcher's or a drop's note, which stands until the next redraw.
void setStatus(int /*panel*/, const QString& text) {
    if (StatusLine* line = status_line()) line->set_note(NoteSource::follow, text);
}

QStringList local_files(const QList<QUrl>& urls) {
    QStringList files;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

// The window that holds `object`, a widget or a window of its own.
QWidget* window_of(QObject* object) {
    if (auto* w = qobject_cast<QWidget*>(object)) return w->window();
    return nullptr;
}

// The nearest folder at or above `folder` that exists, or empty.
QString nearest_folder(QString folder) {
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder) return {};
        folder = up;
    }
    return folder;
}

} // namespace

FileStamp stamp_of(const QString& path) {
    struct stat st {};
    FileStamp s;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        s.error = errno;
        return s;
    }
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    s.ctimeNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return s;
}

Follower::Follower(int panel, QWidget* window, QObject* parent)
    : QObject(parent), panel_(panel), window_(window) {
    settle_.setSingleShot(true);
    settle_.setInterval(settle_ms);
    connect(&settle_, &QTimer::timeout, this, [this] { settled(); });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { changed(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { changed(); });
    if (Hub* h = hub())
        connect(h, &Hub::refreshed, this, [this](bool listing_changed) {
            if (!listing_changed) return;
            // A load has just read the file: this is the state a change is measured from.
            read_ = stamp_of(currentPath());
            read_at_ = QTime::currentTime();
            if (watching_) arm();
        });
    if (window_) {
        window_->setAcceptDrops(true);
        // Drops anywhere on the window, over a spin box's text too, load a file: watch them all.
        qApp->installEventFilter(this);
    }
}

bool Follower::reload(bool manual) {
    const std::string path(fitpath);
    if (path.empty()) {
        if (manual) MessagePopup("Reload", "Nothing to reload yet: load a fit listing first.");
        return false;
    }
    const int selected = hub() ? hub()->selected_line() : 0;
    const QString file = QFile::decodeName(QByteArray::fromStdString(path));
    const FileStamp before = stamp_of(file);
    // An automatic reload installs only a listing read whole: one that changed while it was read is
    // read again once it has settled, so that one rewrite is shown once; and a listing still being
    // written (or cut) does not replace a complete one until it is complete, or F5 asks for it.
    bool partial = false;
    const auto whole = [&](const FitStore& read) -> std::string {
        if (stamp_of(file) != before) return "it changed while it was read";
        partial = read.incomplete && !fit_incomplete;
        return partial ? "it is incomplete" : "";
    };
    const LoadOutcome outcome = manual ? load_path(path.c_str(), panel_nqn(panel_))
                                       : load_path(path.c_str(), panel_nqn(panel_), whole);
    if (outcome.held && partial) {
        setStatus(panel_,
                  QStringLiteral("%1 is being written (or was cut); showing the listing read at %2")
                      .arg(QFileInfo(file).fileName(), read_at_.toString(QStringLiteral("HH:mm:ss"))));
        // Read again once it changes.
        read_ = before;
        return false;
    }
    if (outcome.held) {
        pending_ = stamp_of(file);
        settle_.start();
        return false;
    }
    if (!outcome.ok) {
        if (manual)
            MessagePopup("Load fit listing", outcome.message.c_str());
        else
            setStatus(panel_, QStringLiteral("Not reloaded: ") + QString::fromStdString(outcome.message));
        // The same file is not tried again until it changes once more.
        read_ = before;
        return false;
    }
    if (selected > 0 && hub()) hub()->select_line(selected);
    return true;
}

void Follower::drop(const QList<QUrl>& urls) {
    const QStringList files = local_files(urls);
    if (files.isEmpty()) return;
    const QByteArray path = QFile::encodeName(files.constFirst());
    const LoadOutcome outcome = load_path(path.constData(), panel_nqn(panel_));
    if (!outcome.ok && !outcome.message.empty()) MessagePopup("Load fit listing", outcome.message.c_str());
    // A refused file is not redrawn, so nothing else replaces what the line said of an earlier drop.
    if (!outcome.ok && files.size() == 1) {
        const QString shown = currentPath();
        setStatus(panel_, QStringLiteral("%1 was dropped but not loaded; %2.")
                              .arg(QFileInfo(files.constFirst()).fileName(),
                                   shown.isEmpty()
                                       ? QStringLiteral("nothing is loaded")
                                       : QFileInfo(shown).fileName() + QStringLiteral(" is still shown")));
    }
    if (files.size() > 1)
        setStatus(panel_, QStringLiteral("%1 files were dropped; only the first, %2, is %3.")
                              .arg(files.size())
                              .arg(QFileInfo(files.constFirst()).fileName(),
                                   outcome.ok ? QStringLiteral("loaded") : QStringLiteral("tried")));
}

void Follower::set_watching(bool on) {
    watching_ = on;
    if (on) {
        read_ = stamp_of(currentPath());
        arm();
        return;
    }
    settle_.stop();
    unwatch();
    watched_.clear();
}

void Follower::set_held(bool on) {
    held_ = on;
    settle_.stop();
    if (!on) read_ = stamp_of(currentPath());
}

void Follower::unwatch() {
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
}

// Watches the file and its folder: a file replaced by a rename is a new file that only the folder
// sees arrive.
void Follower::arm() {
    const QString path = currentPath();
    if (path.isEmpty()) return;
    if (path != watched_) {
        unwatch();
        watched_ = path;
        read_ = stamp_of(path);
    }
    watch_what_exists();
}

void Follower::watch_what_exists() {
    // A folder removed and made again is a new folder: only the one above sees it come back.
    const QString folder = nearest_folder(QFileInfo(watched_).absolutePath());
    for (const QString& d : watcher_.directories())
        if (d != folder) watcher_.removePath(d);
    if (!folder.isEmpty() && !watcher_.directories().contains(folder)) watcher_.addPath(folder);
    if (!watcher_.files().contains(watched_) && QFileInfo::exists(watched_)) watcher_.addPath(watched_);
}

void Follower::changed() {
    if (!watching_) return;
    // Re-arm at once: after a rename over it the old file is no longer the one that is watched, and a
    // folder on the way to it may have gone or come back.
    watch_what_exists();
    const FileStamp now = stamp_of(watched_);
    // Other files of the folder come and go; only a change of this one counts.
    if (!held_ && (now != read_ || settle_.isActive())) {
        pending_ = now;
        settle_.start();
    }
    emit change_seen();
}

void Follower::settled() {
    if (!watching_ || held_) return;
    const FileStamp now = stamp_of(watched_);
    // Still changing, or a dialog is open (a load must not change what it works on): wait again.
    if (now != pending_ || QApplication::activeModalWidget()) {
        pending_ = now;
        settle_.start();
        return;
    }
    if (!now.exists) {
        const QString name = QFileInfo(watched_).fileName();
        setStatus(panel_, now.error == ELOOP
                              ? QStringLiteral("%1 is a loop of symbolic links; it is read again when it "
                                               "leads to a file.")
                                    .arg(name)
                              : QStringLiteral("%1 is gone; it is read again when it comes back.").arg(name));
        return;
    }
    if (now == read_) return;
    reload(false);
}

bool Follower::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    if (!window_ || window_of(watched) != window_.data()) return QObject::eventFilter(watched, event);
    auto* drag = static_cast<QDropEvent*>(event);
    const QMimeData* mime = drag->mimeData();
    if (!mime || local_files(mime->urls()).isEmpty()) return QObject::eventFilter(watched, event);
    drag->acceptProposedAction();
    if (type == QEvent::Drop) drop(drag->mimeData()->urls());
    return true;
}

namespace {

int busy_panel = 0;
bool busy_shown = false;

// The busy note hides the whole line while the read runs; a refused load leaves the other notes as they
// were, so the line comes back as it was before the read.
void busy_note(const QString& text) {
    if (StatusLine* line = status_line()) line->set_note(NoteSource::busy, text);
}

void on_progress(const char* path, int reading) {
    if (reading) {
        const QString name = QFile::decodeName(QByteArray(path));
        busy_shown = QFileInfo(name).size() >= busy_bytes;
        if (!busy_shown) return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        busy_note(QStringLiteral("Reading %1…").arg(QFileInfo(name).fileName()));
        // The event loop waits until the load ends: paint the line now.
        if (QWidget* status = host::control_widget(busy_panel, PANEL_STATUS)) status->repaint();
        return;
    }
    if (!busy_shown) return;
    busy_shown = false;
    QApplication::restoreOverrideCursor();
    busy_note({});
}

} // namespace

void attach_busy(int panel) {
    busy_panel = panel;
    load_progress = on_progress;
}

} // namespace inspect
