// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that keep the viewer open through a fitting session: reload, reload when the file
// changes, drop a file on the window, images for a paper, the data shown as CSV.
#pragma once

namespace inspect {

class Hub;

// Adds the session commands beside the panel's own: "Reload" (F5) beside Load with the check box
// "Reload when the file changes" (off) below them, "Save image as…" and "Save data as…" below the BMP
// export, loading a file dropped on the window, the busy state of a long load, and the warning of a
// listing read with a count of quantum numbers per state its rows do not fit, with its "Read again
// with N" button beside the status line; "Run fit" (Ctrl+R) beside Reload with its Fit menu (run_fit.h).
// Called once, from inspect_attach, after the views.
void attach_workflow(Hub& hub);

} // namespace inspect
