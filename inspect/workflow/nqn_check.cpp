// SPDX-License-Identifier: GPL-3.0-or-later
// The status line's warning of a misread quantum-number count, and the button that reads it again.
#include "nqn_check.h"

#include "display.h"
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

int check_panel = 0;

// The count the panel asks for now, when it is not the one the listing shown was read with: a count
// changed after the load, which only a new reading can apply; -1 otherwise.
int count_changed() {
    if (fitpath[0] == '\0' || check_panel == 0) return -1;
    int now = 0;
    GetCtrlVal(check_panel, PANEL_NQN, &now);
    return now != load_nqn_check.used ? now : -1;
}

// The count "Read again" reads with: the one the rows fit while they say the shown one is misread,
// else the one the panel was changed to; -1 for none.
int read_again_count() {
    if (!nqn_warning().isEmpty()) return load_nqn_check.rows.nqn;
    return count_changed();
}

// Hands the warning to the status line, which shows it first, and shows the button beside the line
// while the misreading or the changed count stands.
void apply() {
    QString warning = nqn_warning();
    const int changed = count_changed();
    // The quantum-number plots and the map say so themselves; the frequency plot draws on regardless.
    if (warning.isEmpty() && changed >= 0 && drawn.mode != mode_qn_a && drawn.mode != mode_qn_b &&
        drawn.mode != mode_map)
        warning = QStringLiteral("Quantum numbers per state is %1, but the listing was read with %2: read "
                                 "it again to apply it")
                      .arg(changed)
                      .arg(load_nqn_check.used);
    const int n = read_again_count();
    if (read_again) {
        if (n >= 0) {
            read_again->setText(QObject::tr("Read again with %1").arg(n));
            read_again->setToolTip(
                QObject::tr("Set Quantum numbers per state to %1 and read the listing again").arg(n));
        }
        read_again->setVisible(n >= 0);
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
    check_panel = panel;
    QObject::connect(button, &QPushButton::clicked, follower, [panel, follower] {
        const int n = read_again_count();
        if (n < 0) return;
        int before = 0;
        GetCtrlVal(panel, PANEL_NQN, &before);
        SetCtrlVal(panel, PANEL_NQN, n);
        // A reload that is refused (the file is gone) says why and leaves the count as it was.
        if (!follower->reload(true)) SetCtrlVal(panel, PANEL_NQN, before);
        apply();
    });
    // The views' own refresh follows every load and every redraw, a change of the count among them.
    if (Hub* h = hub()) QObject::connect(h, &Hub::refreshed, button, [] { apply(); });
    apply();
}

} // namespace inspect
