// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that keep the viewer open through a fitting session (no Qt here): images for a paper.
#pragma once

// Adds the session commands to loaded panel `panel`: "Save image as…" beside the BMP export. Call
// once, after inspect_attach; a second call, or a panel that is not loaded, does nothing.
void inspect_attach_workflow(int panel);
