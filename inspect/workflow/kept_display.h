// SPDX-License-Identifier: GPL-3.0-or-later
// The display settings a fitter sets once (the graph's font, the plot mode, the map's settings), kept
// between runs.
#pragma once

namespace inspect {

// Puts back on the panel the graph font, plot mode and map settings kept from the last run (the controls'
// values and the graph's text attributes, before any listing: the next redraw draws with them), and
// keeps each one again when the user commits it. Neither when the fitter turned keeping them off in the
// Preferences. Called once, from inspect_attach.
void attach_kept_display(int panel);

} // namespace inspect
