// SPDX-License-Identifier: GPL-3.0-or-later
// Where the fit loop's parts meet: the line list's changes, the run of the fit and the runs kept.
#pragma once

namespace inspect {

// A run saves the line list's pending changes first (asking once) and records them; the runs folder
// knows when a run is going on and what restoring a run's inputs discards. Called once the line list,
// Run fit and the runs are attached; again to put the joins back.
void join_fit_loop();

} // namespace inspect
