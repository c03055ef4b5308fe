// SPDX-License-Identifier: GPL-3.0-or-later
// The Statistics view: the shown iteration's lines by group, counted as the fit counts its averages.
#pragma once

#include <QWidget>

namespace inspect {

class Hub;

// The Statistics view, for the window to dock (place_views), with the rings it draws round the
// selected group's lines on the graph. Choosing a group selects its lines through the hub.
QWidget* attach_statistics(Hub& hub);

} // namespace inspect
