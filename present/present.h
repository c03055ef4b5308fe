// SPDX-License-Identifier: GPL-3.0-or-later
// The graph's text font and its export as an image: the two callbacks and the remembered font.
#pragma once

#include "panel.h"

// Typeface, weight (non-zero is bold) and colour (0xRRGGBB) last confirmed in the font dialog; they
// seed the next dialog and are never reset. The point size is not kept: it is read from the graph.
extern char fontname[RT_TYPEFACE_MAX];
extern int fontbold;
extern int fontcolor;

// Font command. On the commit event opens the font dialog on the remembered typeface, weight and
// colour and on the point size of the graph's axis numbers (held to 4..60). When the user confirms,
// remembers the choice and gives all three text groups of PANEL_GRAPH (label, axis names, axis
// numbers) the same typeface, size, weight and colour; italic, underline, strike-out and justification
// are left alone. A cancelled or failed dialog changes nothing. Ignores its arguments except event;
// returns 0.
int Change_Font(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Export command. On the commit event asks for a ".bmp" path and writes PANEL_GRAPH there, without its
// label, as a 1900 x 1200 uncompressed BMP, replacing an existing file. A cancelled dialog writes
// nothing; a failed render or write shows one message naming the path and the reason. Ignores its
// arguments except event; returns 0.
int Output_Graph(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
