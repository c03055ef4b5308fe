// SPDX-License-Identifier: GPL-3.0-or-later
// The residual display: the redraw callback, the axis callback and the display settings they keep.
#pragma once

#include <string>
#include <vector>

// The plot modes PANEL_PLOTMODE offers: residual against measured frequency, against the upper
// quantum number at position A or B, and the quantum-number map.
inline constexpr int mode_frequency = 0, mode_qn_a = 3, mode_qn_b = 4, mode_map = 5;

// The residual plots: one marker per line of the table.
inline bool is_marker_mode(int mode) {
    return mode == mode_frequency || mode == mode_qn_a || mode == mode_qn_b;
}

// Display settings, zero at start. change_axes refreshes them from the panel; the redraw overwrites
// the four ranges with what the graph chose while autoscaling, and the map re-reads scale and
// threshold before it draws.
extern double scale, threshold, xmin, xmax, ymin, ymax;
extern int autoscale; // non-zero: both axes autoscale

// Result of the last plot call or plot deletion on PANEL_GRAPH; 0 at start and after a successful
// deletion, so the next redraw skips the deletion.
extern int plothandle;

// +1 or -1 from the parity of PANEL_SIDE, refreshed by every redraw that goes ahead.
extern int side;

// The map's change filters, read from PANEL_DA_NEG ... PANEL_DB_POS at each map; non-zero is on.
extern int da_neg, da_zero, da_pos, db_neg, db_zero, db_pos;

// What the last redraw could not draw, and which manual range the last axis change could not apply
// as typed; empty when there was nothing to say. PANEL_STATUS shows both, joined by join_notes.
extern std::string redraw_note, axes_note;

// a and b joined by "; ", or whichever is not empty.
std::string join_notes(const std::string& a, const std::string& b);

// Takes the line's note, join_notes(redraw_note, axes_note), each time Change_X or change_axes has one
// for PANEL_STATUS (on every path to the axes, the panel's own range controls included), so that the
// views make the line of it and of their own notes. Null: they write it into PANEL_STATUS themselves.
extern void (*status_hook)(int panel, const std::string& note);

// Hands join_notes(redraw_note, axes_note) to status_hook, or writes it into PANEL_STATUS when none is set.
void show_notes(int panel);

// Redraw callback. On the commit event, and only once a listing with lines has been loaded (nlines
// > 0 as the reader left it), reads the display settings, shows the selected iteration's RMS
// figures, applies the axes through change_axes, replaces every plot of PANEL_GRAPH with the chosen
// plot mode (0: residual against frequency, but for a blend's width row, which has no quantum numbers
// and no frequency, 3 and 4: against the upper quantum number at position A or B, 5: the
// quantum-number map, other values: nothing), writes the counts and RMS values of what it drew and
// PANEL_NROWS, and copies autoscaled ranges back into the range controls. An iteration, a
// position or a quantum-number count the store cannot serve draws nothing of what depends on it and
// says why in PANEL_STATUS, as it says how many lines could not be drawn because a value or a bubble
// is not finite or beyond what the graph can show (the map holds those back); a full redraw clears
// PANEL_STATUS. A commit of PANEL_NQN (control) first holds positions A and B to 0..dqn-1. Other
// arguments than event and control are ignored; returns 0.
int Change_X(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Axis callback. On the commit event reads PANEL_SCALE, PANEL_THRESHOLD, PANEL_XMAX, PANEL_YMAX,
// PANEL_XMIN, PANEL_YMIN and PANEL_AUTOSCALE into their variables, then sets the x axis and then the
// left y axis of PANEL_GRAPH either both to autoscale or both to the ranges exactly as typed. A range
// the graph cannot show is shown as the nearest one it can, or the range in force stays, and
// PANEL_STATUS says so. Arguments other than event are ignored; returns 0.
int change_axes(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

struct FitTable;

// The redraw's rule for placing a table's lines by their upper quantum number at position p (0-based)
// while the panel asks for dqn_now per state: the table was loaded with that count, it is not 0, and
// p is one of them. Anything drawn beside the redraw's plots by quantum number follows it too.
bool position_places(const FitTable& t, int p, int dqn_now);

// Reads the ranges the graph chose while autoscaling into xmin, xmax, ymin and ymax and shows them
// in the four range controls, as a redraw does when autoscale is set.
void copy_autoscaled_ranges(int panel);

// One marker or bubble the last redraw drew.
struct DrawnItem {
    int row = 0;         // row index in the drawn iteration's table
    double x = 0, y = 0; // graph coordinates of the marker, or of the bubble's centre
    double d = 0;        // a bubble's diameter in data units; 0 for a marker
    int colour = 0;      // outline colour as drawn, 0xRRGGBB
    double size = 0;     // a bubble's size before the scale (d = size * scale); 0 for a marker
};

// What the last redraw drew, published for the views beside the panel (point lookup, the lines
// table). Only the redraw and redraw_after_load write it and nothing in the redraw reads it back, so
// it cannot change what is drawn.
struct DrawnView {
    unsigned long long redraws = 0; // redraws published since start
    unsigned long long loads = 0;   // loads published since start
    int mode = -1;                  // plot mode of the last redraw
    int iteration = -1;             // iteration index whose table was there to draw, -1 when none
    int qn_a = 0, qn_b = 0;         // positions A and B the redraw read
    std::vector<DrawnItem> items;   // in drawing order
    std::vector<int> held;          // rows the map held back (PANEL_NOT_SHOWN), in row order
};
extern DrawnView drawn;

// Called at the end of every redraw that passes its guard, and once after every load (also when the
// redraw had nothing to draw). Null: nobody is told.
extern void (*drawn_hook)();

// The redraw a load asks for: counts the load in drawn.loads, runs Change_X with the same arguments,
// and calls drawn_hook when Change_X did not. Returns 0.
int redraw_after_load(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
