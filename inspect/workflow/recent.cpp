// SPDX-License-Identifier: GPL-3.0-or-later
// The File menu, the recent listings and the counts they were read with, where the open dialog starts,
// and where a new or reloaded listing opens.
#include "recent.h"

#include "follow.h"
#include "host.h"
#include "hub.h"
#include "load_file.h"
#include "panel.h"
#include "preferences.h"
#include "settings.h"
#include "status.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>

#include <string>

namespace inspect {
namespace {

QPointer<QMenu> the_recent_menu;
QPointer<Follower> the_follower;
QPointer<QCheckBox> the_follow;
int the_panel = 0;
// The redraw the load asked for before the views came: the one this file's runs after its own work.
CtrlCallbackPtr inner_redraw = nullptr;

QString decoded(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

void say(const QString& text) {
    if (StatusLine* line = status_line()) line->set_note(NoteSource::follow, text);
}

// The folder the open dialog starts in: the last one a listing was opened from, while it exists.
void start_dialog_in(const QString& folder) {
    load_dialog_folder = !folder.isEmpty() && QFileInfo(folder).isDir()
                             ? QFile::encodeName(folder).toStdString()
                             : std::string();
}

void rebuild();

void remove_recent(const QString& path) {
    Settings settings;
    QList<RecentListing> list = settings.recent_listings();
    list.removeIf([&](const RecentListing& l) { return l.path == path; });
    settings.set_recent_listings(list);
    rebuild();
}

// Reads a recent listing with the count it was read with, as the Load button reads the file its dialog
// gave; a refusal says why and leaves the count and what is shown as they were.
void open_recent(const RecentListing& listing) {
    const int panel = the_panel;
    if (!QFileInfo(listing.path).isFile()) {
        say(QObject::tr("%1 was moved or deleted; remove it from Open recent, or open it where it is now.")
                .arg(QFileInfo(listing.path).fileName()));
        return;
    }
    int before = 0, most = 0;
    GetCtrlVal(panel, PANEL_NQN, &before);
    GetCtrlAttribute(panel, PANEL_NQN, ATTR_MAX_VALUE, &most);
    const int nqn = listing.nqn <= most ? listing.nqn : before;
    SetCtrlVal(panel, PANEL_NQN, nqn);
    const QByteArray path = QFile::encodeName(listing.path);
    const LoadOutcome outcome = load_path(path.constData(), nqn);
    if (!outcome.ok) {
        SetCtrlVal(panel, PANEL_NQN, before);
        if (!outcome.message.empty()) MessagePopup("Load fit listing", outcome.message.c_str());
    }
}

QString count_text(int nqn) {
    return nqn == 1 ? QObject::tr("1 quantum number per state")
                    : QObject::tr("%1 quantum numbers per state").arg(nqn);
}

void rebuild() {
    QMenu* menu = the_recent_menu;
    if (!menu) return;
    menu->clear();
    // The entries of moved files are menus of their own, which clear() leaves.
    qDeleteAll(menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    const QList<RecentListing> list = Settings().recent_listings();
    int n = 0;
    for (const RecentListing& l : list) {
        ++n;
        const QString name = QFileInfo(l.path).fileName();
        // The number is the menu's own shortcut for the first nine.
        const QString lead = n <= 9 ? QStringLiteral("&%1  ").arg(n) : QStringLiteral("%1  ").arg(n);
        if (QFileInfo(l.path).isFile()) {
            QAction* a = menu->addAction(lead + QStringLiteral("%1 — %2").arg(name, count_text(l.nqn)));
            a->setObjectName(QStringLiteral("recentListing"));
            a->setData(l.path);
            a->setToolTip(l.path);
            QObject::connect(a, &QAction::triggered, menu, [l] { open_recent(l); });
            continue;
        }
        QMenu* gone =
            menu->addMenu(lead + QObject::tr("%1 — %2 (moved or deleted)").arg(name, count_text(l.nqn)));
        gone->setObjectName(QStringLiteral("missingListing"));
        gone->menuAction()->setData(l.path);
        gone->menuAction()->setToolTip(l.path);
        QAction* remove = gone->addAction(QObject::tr("&Remove from the list"));
        remove->setObjectName(QStringLiteral("removeRecent"));
        const QString path = l.path;
        // Later: the action's own menu is cleared by the removal.
        QObject::connect(
            remove, &QAction::triggered, menu, [path] { remove_recent(path); }, Qt::QueuedConnection);
    }
    if (list.isEmpty()) {
        menu->addAction(QObject::tr("No listings opened yet"))->setEnabled(false);
        return;
    }
    menu->addSeparator();
    QAction* clear = menu->addAction(QObject::tr("&Clear the list"));
    clear->setObjectName(QStringLiteral("clearRecent"));
    QObject::connect(
        clear, &QAction::triggered, menu,
        [] {
            Settings().set_recent_listings({});
            rebuild();
        },
        Qt::QueuedConnection);
}

// After a load that went through: the listing and its count go to the front of the recent list and the
// remembered counts, and its folder is where the open dialog starts next.
void keep_listing(const Hub& hub) {
    if (hub.listing_path().empty()) return;
    const QString path = listing_key(decoded(hub.listing_path()));
    const int nqn = load_nqn_check.used;
    Settings settings;
    QList<RecentListing> list = settings.recent_listings();
    list.removeIf([&](const RecentListing& l) { return l.path == path; });
    list.prepend({path, nqn});
    settings.set_recent_listings(list);
    settings.remember_nqn(path, nqn);
    const QString folder = QFileInfo(path).absolutePath();
    settings.set_last_folder(folder);
    start_dialog_in(folder);
}

// The load's redraw, after choosing what it shows: a new listing (another file than the one shown)
// opens on its last iteration with the axes autoscaled, unless turned off; a reload of the watched
// file moves to its last iteration while following. Anything else keeps the iteration and the ranges.
int redraw_opened(int panel, int control, int event, void* data, int data1, int data2) {
    const Hub* h = hub();
    const bool other = !h || h->listing_path() != fitpath;
    const bool following = the_follower && the_follower->watching() && the_follow && the_follow->isChecked();
    if (other ? Settings().open_on_last_iteration() : following) {
        int last = 0;
        GetCtrlVal(panel, PANEL_NITER, &last);
        if (last > 0) SetCtrlVal(panel, PANEL_ITERATION, last);
        if (other) {
            SetCtrlVal(panel, PANEL_AUTOSCALE, 1);
            host::commit_control(panel, PANEL_AUTOSCALE);
        }
    }
    return inner_redraw ? inner_redraw(panel, control, event, data, data1, data2) : 0;
}

} // namespace

QString listing_key(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QMenu* recent_menu() {
    return the_recent_menu;
}

void attach_open(Hub& hub, Follower* follower, QCheckBox* follow) {
    const int panel = hub.panel();
    QMenu* file = host::menu(panel, QObject::tr("&File"));
    if (!file) return;
    the_panel = panel;
    the_follower = follower;
    the_follow = follow;

    // Ctrl+O is the Load button's own shortcut: shown here, not taken a second time (an ambiguous
    // shortcut fires neither).
    QAction* open = file->addAction(QObject::tr("&Open…") + QStringLiteral("\t") +
                                    QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText));
    open->setObjectName(QStringLiteral("openAction"));
    QObject::connect(open, &QAction::triggered, file, [panel] { host::commit_control(panel, PANEL_LOAD); });

    the_recent_menu = file->addMenu(QObject::tr("Open &recent"));
    the_recent_menu->setObjectName(QStringLiteral("recentMenu"));
    QObject::connect(the_recent_menu, &QMenu::aboutToShow, the_recent_menu, [] { rebuild(); });

    file->addSeparator();
    Settings settings;
    QAction* last = file->addAction(QObject::tr("Open new listings on the &last iteration"));
    last->setObjectName(QStringLiteral("openOnLastIteration"));
    last->setToolTip(QObject::tr("A listing of another file opens on its final fit with the axes autoscaled; "
                                 "off: it keeps the iteration and the ranges shown"));
    last->setCheckable(true);
    last->setChecked(settings.open_on_last_iteration());
    QObject::connect(last, &QAction::toggled, file,
                     [](bool on) { Settings().set_open_on_last_iteration(on); });
    add_preferences_check(panel, QObject::tr("Opening listings"), last,
                          QObject::tr("Open a new listing on its last iteration, autoscaled"));

    if (follow) {
        follow->setChecked(settings.follow_last_iteration());
        QObject::connect(follow, &QCheckBox::toggled, follow,
                         [](bool on) { Settings().set_follow_last_iteration(on); });
        add_preferences_check(panel, QObject::tr("Opening listings"), follow,
                              QObject::tr("Follow the last iteration while watching"));
    }
    start_dialog_in(settings.last_folder());
    rebuild();

    QObject::connect(&hub, &Hub::refreshed, file, [&hub](bool listing_changed) {
        if (listing_changed) keep_listing(hub);
    });
    // Wrapped once: a window made again keeps the chain as it was (other wrappers may sit outside).
    if (!inner_redraw && load_redraw != redraw_opened) inner_redraw = load_redraw;
    load_redraw = redraw_opened;
}

} // namespace inspect
