// SPDX-License-Identifier: GPL-3.0-or-later
// "Save data as…": the selected iteration's lines, as the plot mode shows them, as CSV.
#pragma once

#include <QString>

class QWidget;
struct DrawnView;
struct FitTable;

namespace inspect {

// The CSV of what the last redraw drew from `table`: one header row, then one row per line in the
// order drawn (every line of the table for the residual plots, only the bubbles drawn for the map), with
// the lines table's columns and values (every digit a double holds), and for the map two more: Size
// (the bubble's diameter as drawn, in axis units) and Colour (#rrggbb, its outline).
QString drawn_csv(const DrawnView& drawn, const FitTable& table);

// The command: asks for a ".csv" file through the save path (save.h) and writes drawn_csv of what the
// graph shows, replacing an existing file only once the new one is complete; says in the one failure
// text why it could not, or that the graph shows nothing to save. A cancelled dialog writes nothing.
void save_data_command(int panel, QWidget* parent);

} // namespace inspect
