// SPDX-License-Identifier: GPL-3.0-or-later
// Opening listings: the File menu (Open…, Open recent, the preference of where a new listing opens),
// the count remembered for each file, the folder the open dialog starts in, and following the last
// iteration while the file is watched.
#pragma once

#include <QString>

class QCheckBox;
class QMenu;

namespace inspect {

class Follower;
class Hub;

// Adds the File menu to the window's menu bar (before the others made after it): "Open…" (Ctrl+O, as
// the Load button), "Open recent" with the last ten listings and their counts (a moved or deleted one
// is marked, and removed from there), and the check box "Open new listings on the last iteration" (on
// unless turned off). Keeps, after every load, the listing with its count in the recent list and the
// remembered counts, and its folder as where the open dialog starts. A new listing then opens on its
// last iteration with the axes autoscaled; a reload while `follower` watches moves to the last
// iteration while `follow` (remembered, on by default) is checked. Called once, from attach_workflow.
void attach_open(Hub& hub, Follower* follower, QCheckBox* follow);

// The Open recent menu, made by attach_open; null before.
QMenu* recent_menu();

// The key a file is kept under: its absolute, cleaned path.
QString listing_key(const QString& path);

} // namespace inspect
