// SPDX-License-Identifier: GPL-3.0-or-later
// The warning of a listing read with another count of quantum numbers per state than its rows fit.
#pragma once

#include <QString>

namespace inspect {

class Follower;

// What the status line says first while the listing shown was read with a count its rows do not fit
// (load_nqn_check), or empty while it fits or the rows do not tell.
QString nqn_warning();

// Hands the warning to the status line (status.h), which shows it first, and puts the button "Read again with
// N" (object name "nqn_read_again_button") beside the line while the warning stands: it sets PANEL_NQN to the
// count the rows fit and reloads through `follower`. The count is never changed otherwise. Call once,
// after inspect_attach.
void attach_nqn_check(int panel, Follower* follower);

} // namespace inspect
