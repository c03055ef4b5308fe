// SPDX-License-Identifier: GPL-3.0-or-later
// Changing lines of the line list from the lines table and the graph: the commands, their keys and
// menus, the table's columns of each line's record and change, and the graph's marks of the changes.
#pragma once

#include "hub.h"

class QCustomPlot;

namespace inspect {

// The commands (Remove from the line list, Set uncertainty…, ×10, ÷10, Restore), Undo and Redo in the
// Edit menu, Save line list in the File menu, the lines table's Change, Comment and Record columns, and
// the marks of changed lines on `plot`. Needs the line list session (attach_line_list) first.
void attach_line_edit(Hub& hub, QCustomPlot* plot);

} // namespace inspect
