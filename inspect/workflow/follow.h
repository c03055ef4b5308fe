// SPDX-License-Identifier: GPL-3.0-or-later
// Following the listing through a fitting session: reload, reload when the file changes, drop a
// file on the window, and the busy state of a long load.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QTimer>
#include <QUrl>

#include <sys/types.h>

namespace inspect {

// How long a watched file must stay unchanged before it is read: a listing still being written is
// read once, when the writer is done with it. A follower starts with it (set_settle_ms).
constexpr int settle_ms = 500;

// A load of a file at least this large shows a busy cursor and "Reading <file>…" until it ends. The
// load stays one pass on the one thread, so the size is the only warning there is: reading and drawing
// 32 MiB (about 300,000 rows) takes 0.05 s as a residual plot and 0.15 s as a map on the machine the
// benchmark ran on, and a fifth of a second on one a few times slower.
constexpr qint64 busy_bytes = 32 * 1024 * 1024;

// What identifies one state of a file on disk: a rename over it changes the inode, a rewrite in place
// the size or the time of the last change.
struct FileStamp {
    bool exists = false;
    int error = 0; // errno of the failed stat when it does not exist (ENOENT, ELOOP, ...)
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long mtimeNs = 0, ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp stamp_of(const QString& path);

// Reading the last listing again, by hand or when it changes, and loading a file dropped on the
// window. Everything runs on the one thread, in the event loop, between commits.
class Follower : public QObject {
    Q_OBJECT

  public:
    Follower(int panel, QWidget* window, QObject* parent);

    // Reads the listing last loaded (fitpath) again with the current PANEL_NQN, through the same
    // reading and refusals as a load. The display settings stay, and so do the selected line and the
    // iteration number while they exist (a shorter listing shows its last iteration). A refusal keeps
    // what is shown; a manual reload says why in the load's message box, an automatic one in the
    // status line. Returns whether the listing was read.
    bool reload(bool manual);

    // Loads the first local file of `urls` as the Load command would (PANEL_NQN, refusals and their
    // message); when several were dropped, the status line says that only the first was taken.
    void drop(const QList<QUrl>& urls);

    // Watches the listing last loaded, and follows each later load, while on.
    void set_watching(bool on);
    bool watching() const { return watching_; }
    QString watched_path() const { return watched_; }
    // The folders watched for the file's return: its own, or the nearest one that exists while it is gone.
    QStringList watched_folders() const { return watcher_.directories(); }

    // How long the file must stay unchanged before it is read (settle_ms unless set). Set while a change
    // waits, it counts from then.
    void set_settle_ms(int ms) { settle_.setInterval(ms); }
    int settle_interval() const { return settle_.interval(); }
    // Whether a change of the file waits for the settling time to pass.
    bool settling() const { return settle_.isActive(); }

    // While held (a fit under way rewrites the listing), changes of the file are not read. Released, the
    // file as it is then counts as read: the one who held it has read it, or keeps what is shown.
    void set_held(bool on);
    bool held() const { return held_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

  signals:
    // A notification of the file or its folder has been looked at (whether or not it waits to settle).
    void change_seen();

  private:
    void arm();
    // Watches the file while it exists, and its folder or, while that is gone, the nearest folder above.
    void watch_what_exists();
    // Stops watching every file and folder.
    void unwatch();
    void changed();
    void settled();

    int panel_;
    QPointer<QWidget> window_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    bool watching_ = false;
    bool held_ = false;
    QString watched_;
    FileStamp read_;    // the file as the last load or reload found it
    FileStamp pending_; // the file as the last notification found it
    QTime read_at_;     // when the listing shown was read
};

// Shows the busy cursor and "Reading <file>…" while a long load runs (load_progress).
void attach_busy(int panel);

} // namespace inspect
