// SPDX-License-Identifier: GPL-3.0-or-later
// The window says what it shows: the listing's name in the title, its path and load time below.
#include "house.h"

#include "hub.h"

#include "host.h"
#include "load_file.h"
#include "panel.h"
#include "store.h"

#include <QDateTime>
#include <QFileInfo>
#include <QWidget>

namespace inspect {
namespace {

QDateTime loaded_at; // when the listing shown was loaded
QString last_note;   // the note last written here, which the next one may replace

} // namespace

void note_listing(int panel) {
    // The status line says why a redraw could not draw everything; only when it has nothing to say
    // does it name what is loaded. Its own note of an earlier listing says nothing about this one: a
    // listing without lines is not redrawn, so nothing else replaces that note.
    const QString path = QString::fromUtf8(fitpath);
    char status[RT_PATH_MAX] = "";
    GetCtrlVal(panel, PANEL_STATUS, status, static_cast<int>(sizeof status));
    if ((status[0] != '\0' && QString::fromUtf8(status) != last_note) || path.isEmpty()) return;
    QString note = QStringLiteral("%1 — loaded %2").arg(path, loaded_at.toString("yyyy-MM-dd HH:mm:ss"));
    if (fit_incomplete) note += QStringLiteral(", incomplete (cut, or still being written)");
    if (nlines <= 0)
        note += QStringLiteral(": its header requests no lines, so nothing is drawn (the graph and the "
                               "figures still show what was there before)");
    last_note = note;
    SetCtrlVal(panel, PANEL_STATUS, note.toUtf8().constData());
}

void attach_window(Hub& hub) {
    const int panel = hub.panel();
    // The lines table docks below the graph: give the window the room for both where the screen has it.
    host::grow_window(panel, QSize(1480, 940));
    // A long path in the status line must not widen the window.
    if (QWidget* status = host::controlWidget(panel, PANEL_STATUS)) {
        status->setSizePolicy(QSizePolicy::Ignored, status->sizePolicy().verticalPolicy());
        status->setToolTip("Why the last redraw could not draw everything; when there is nothing to say, the "
                           "listing shown and when it was loaded");
    }
    QObject::connect(&hub, &Hub::refreshed, &hub, [panel](bool listingChanged) {
        const QString path = QString::fromUtf8(fitpath);
        if (listingChanged) loaded_at = QDateTime::currentDateTime();
        // No redraw ran for a listing without lines: what the line says is about the one before.
        if (listingChanged && nlines <= 0) SetCtrlVal(panel, PANEL_STATUS, "");
        host::set_window_title(panel, path.isEmpty()
                                          ? QStringLiteral("fitlens")
                                          : QFileInfo(path).fileName() + QStringLiteral(" — fitlens"));
        note_listing(panel);
    });
}

} // namespace inspect
