// SPDX-License-Identifier: GPL-3.0-or-later
// The window says what it shows: the listing's name in the title, its path and load time below.
#include "house.h"

#include "hub.h"
#include "status.h"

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

// The loaded listing's path and load time, which the status line shows when it has nothing else to say.
QString listing_note() {
    const QString path = QString::fromUtf8(fitpath);
    if (path.isEmpty()) return {};
    QString note = QStringLiteral("%1 — loaded %2").arg(path, loaded_at.toString("yyyy-MM-dd HH:mm:ss"));
    if (fit_incomplete) note += QStringLiteral(", incomplete (cut, or still being written)");
    if (nlines <= 0)
        note += QStringLiteral(": its header requests no lines, so nothing is drawn (the graph and the "
                               "figures still show what was there before)");
    return note;
}

} // namespace

void attach_window(Hub& hub) {
    const int panel = hub.panel();
    // The lines table docks below the graph: give the window the room for both where the screen has it.
    host::grow_window(panel, QSize(1480, 940));
    // A long path in the status line must not widen the window.
    if (QWidget* status = host::control_widget(panel, PANEL_STATUS)) {
        status->setSizePolicy(QSizePolicy::Ignored, status->sizePolicy().verticalPolicy());
        status->setToolTip("Why the last redraw could not draw everything; when there is nothing to say, the "
                           "listing shown and when it was loaded");
    }
    QObject::connect(&hub, &Hub::refreshed, &hub, [panel, &hub](bool listing_changed) {
        const QString path = QString::fromStdString(hub.listing_path());
        if (listing_changed) loaded_at = QDateTime::currentDateTime();
        host::set_window_title(panel, path.isEmpty()
                                          ? QStringLiteral("fitlens")
                                          : QFileInfo(path).fileName() + QStringLiteral(" — fitlens"));
        StatusLine* line = status_line();
        if (!line) return;
        // No redraw ran for a listing without lines: the redraw's note, and a reload's, are about the one
        // before.
        if (listing_changed && nlines <= 0) line->set_note(NoteSource::display, {});
        line->set_note(NoteSource::listing, listing_note());
    });
    if (StatusLine* line = status_line()) line->set_note(NoteSource::listing, listing_note());
}

} // namespace inspect
