// SPDX-License-Identifier: GPL-3.0-or-later
// The status line's warning of a misread quantum-number count, and the button that reads it again.
#include "nqn_check.h"

#include "follow.h"
#include "host.h"
#include "hub.h"
#include "load_file.h"
#include "panel.h"
#include "status.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace inspect {
namespace {

QPointer<QPushButton> read_again;

QString count(int n) {
    return n == 1 ? QStringLiteral("1 quantum number") : QStringLiteral("%1 quantum numbers").arg(n);
}

// Hands the warning to the status line, which shows it first, and shows the button beside the line
// while the misreading stands.
void apply() {
    const QString warning = nqn_warning();
    if (read_again) {
        if (!warning.isEmpty()) {
            read_again->setText(QObject::tr("Read again with %1").arg(load_nqn_check.rows.nqn));
            read_again->setToolTip(
                QObject::tr("Set Quantum numbers per state to %1 and read the listing again")
                    .arg(load_nqn_check.rows.nqn));
        }
        read_again->setVisible(!warning.isEmpty());
    }
    if (StatusLine* line = status_line()) line->set_note(NoteSource::count, warning);
}

} // namespace

QString nqn_warning() {
    if (!load_nqn_check.misread() || fitpath[0] == '\0') return {};
    return QStringLiteral("Its rows fit %1 per state, not the %2 it was read with: the quantum numbers "
                          "shown are misread")
        .arg(count(load_nqn_check.rows.nqn))
        .arg(load_nqn_check.used);
}

void attach_nqn_check(int panel, Follower* follower) {
    if (read_again || !follower) return;
    auto* button = new QPushButton;
    button->setObjectName("nqnReadAgainButton");
    button->hide();
    if (!host::add_beside(panel, PANEL_STATUS, button)) {
        delete button;
        return;
    }
    read_again = button;
    QObject::connect(button, &QPushButton::clicked, follower, [panel, follower] {
        const int n = load_nqn_check.rows.nqn;
        if (n < 0) return;
        int before = 0;
        GetCtrlVal(panel, PANEL_NQN, &before);
        SetCtrlVal(panel, PANEL_NQN, n);
        // A reload that is refused (the file is gone) says why and leaves the count as it was.
        if (!follower->reload(true)) SetCtrlVal(panel, PANEL_NQN, before);
        apply();
    });
    // The warning changes only with a load: the views' own refresh follows every load.
    if (Hub* h = hub()) QObject::connect(h, &Hub::refreshed, button, [] { apply(); });
    apply();
}

} // namespace inspect
