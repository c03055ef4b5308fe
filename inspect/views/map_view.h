// SPDX-License-Identifier: GPL-3.0-or-later
// The map made readable at once: Fit bubbles beside the Bubble scale, done by itself the first time a
// newly opened listing is drawn as a map; the map's legend; and the graph's title naming what it shows.
#pragma once

#include "hub.h"

#include <QString>

namespace inspect {

// Attaches them to the hub's panel; nothing when the panel has no graph. Call it after every other view
// that follows the hub: a fit on opening a listing redraws, and they should have followed the load first.
void attach_map_aids(Hub& hub);

// The graph's title for plot mode `mode` (display.h); `other` for a mode that draws nothing.
QString graph_title(int mode, const QString& other);

} // namespace inspect
