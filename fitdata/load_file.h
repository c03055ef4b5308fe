// SPDX-License-Identifier: GPL-3.0-or-later
// The load callback: asks for a fit listing, scans it and installs it in the store and the panel.
#pragma once

#include <functional>
#include <string>

#include "guess_nqn.h"
#include "store.h"
#include "userint.h"

// The path the load dialog last returned for a listing that was then read; empty at start.
extern char fitpath[RT_PATH_MAX];

// The folder the load dialog starts in; empty: the run-time's own choice (the working folder).
extern std::string load_dialog_folder;

// The listing last read did not end as a complete one does: cut, or still being written.
extern bool fit_incomplete;

// The redraw run after every load that went through, called as a commit of PANEL_PLOTMODE. The
// application points it at Change_X at start; while null, a load draws nothing.
extern CtrlCallbackPtr load_redraw;

// Load callback. On the commit event only: reads PANEL_NQN, asks for a "*.fit" file and reads it with
// load_path (see there for what a load that goes through writes). A cancelled dialog ends the load
// silently; a file that cannot be opened, is not a regular file (a directory, a device, a FIFO: refused
// before it is opened) or cannot be read soundly (no header, not enough memory, ...) gets one message
// naming the file and the reason, and the store and the panel stay as they were. Arguments other than
// event are ignored; returns 0.
int load_file(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// What load_path did: read the listing, or refused it with the message a load shows for it
// ("Cannot load \"<path>\": <reason>").
struct LoadOutcome {
    bool ok = false;
    std::string message;
    bool held = false; // read, and held back by the caller's `accept` (message: its reason)
};

// Reads the listing at `path` with `nqn` quantum numbers per state exactly as load_file does once its
// dialog has given a path: scans it, and if it could be read, keeps the path in fitpath, writes
// PANEL_NPARAMS and PANEL_NLINES, replaces the program-wide store, writes PANEL_NITER, the maximum of
// PANEL_ITERATION, PANEL_QN_A and PANEL_QN_B, PANEL_NLONG and PANEL_NSHORT (0 for a listing without a
// line table), PANEL_ITER_RMS and PANEL_RMS_ERROR 0 for one without an iteration, and runs load_redraw;
// an incomplete listing sets fit_incomplete and says so after the redraw's note (load_note). A
// listing that cannot be opened or read soundly, or a path longer than fitpath holds, is refused:
// nothing changes and the outcome says why. Shows no message itself. load_file after its dialog,
// reload and drop all load through it. `accept`, when given, sees the listing read before anything
// changes: a non-empty answer keeps what is loaded and comes back as the outcome's message, held.
LoadOutcome load_path(const char* path, int nqn,
                      const std::function<std::string(const FitStore& read)>& accept = nullptr);

// Asked by load_path once a listing has been read, before it replaces what is shown: false keeps what
// is loaded (the outcome is held, with no message: the one asked has said what it had to). Null: every
// load goes through. The views use it to ask what to do with changes not saved yet.
extern bool (*load_may_replace)(const char* path);

// What the rows of the listing last read by load_path say of the count it was read with: `used` is that
// count, and `rows` what guess_nqn_stream found in the same file (nqn -1 when the rows do not tell).
struct NqnCheck {
    int used = 0;
    NqnGuess rows;
    // The rows name a count, and it is not the one used: the quantum numbers shown are misread.
    bool misread() const { return rows.nqn >= 0 && rows.nqn != used; }
};

// Written by every load_path that went through (before its redraw); a refused load leaves it as it was.
extern NqnCheck load_nqn_check;

// Called by load_path with reading 1 before it opens the file and with reading 0 once the load has
// ended (after the redraw, or at a refusal); null: nobody is told. The views use it to show that a
// long load is under way.
extern void (*load_progress)(const char* path, int reading);

// Takes what the status line should say of every load_path that went through, after its redraw: that an
// incomplete listing's unfinished last line is not read, or empty. Null: load_path adds a non-empty note
// to PANEL_STATUS after what the redraw wrote there.
extern void (*load_note)(const std::string& note);
