// SPDX-License-Identifier: GPL-3.0-or-later
// The window says what it shows: the listing's name in the title, its path and load time below.
#include "views.h"

#include "host.h"
#include "load_file.h"
#include "panel.h"

#include <QDateTime>
#include <QFileInfo>
#include <QWidget>

namespace inspect {

void attach_window(Hub& hub) {
    const int panel = hub.panel();
    // A long path in the status line must not widen the window.
    if (QWidget* status = host::controlWidget(panel, PANEL_STATUS))
        status->setSizePolicy(QSizePolicy::Ignored, status->sizePolicy().verticalPolicy());
    auto* loadedAt = new QDateTime;
    QObject::connect(&hub, &QObject::destroyed, [loadedAt] { delete loadedAt; });
    QObject::connect(&hub, &Hub::refreshed, &hub, [panel, loadedAt](bool listingChanged) {
        QWidget* top = host::panelTop(panel);
        if (!top) return;
        const QString path = QString::fromUtf8(fitpath);
        if (listingChanged) *loadedAt = QDateTime::currentDateTime();
        top->setWindowTitle(path.isEmpty() ? QStringLiteral("fitlens")
                                           : QFileInfo(path).fileName() + QStringLiteral(" — fitlens"));
        // The status line says why a redraw could not draw everything; only when it has nothing to
        // say does it name what is loaded.
        char status[RT_PATH_MAX] = "";
        GetCtrlVal(panel, PANEL_STATUS, status, static_cast<int>(sizeof status));
        if (status[0] == '\0' && !path.isEmpty()) {
            const QString note =
                QStringLiteral("%1 — loaded %2").arg(path, loadedAt->toString("yyyy-MM-dd HH:mm:ss"));
            SetCtrlVal(panel, PANEL_STATUS, note.toUtf8().constData());
        }
    });
}

} // namespace inspect
