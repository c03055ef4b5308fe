// SPDX-License-Identifier: GPL-3.0-or-later
// "Save data as…": the selected iteration's lines, as the plot mode shows them, as CSV.
#pragma once

#include <QString>

class QWidget;
struct DrawnView;
struct FitTable;

namespace inspect {

// The CSV of what the last redraw drew from `table`: one header row, then one row per line in the
// order drawn (every line of the table for the residual plots, only the bubbles drawn for the map):
//   iteration,row,up1..upN,lo1..loN,exp_freq,calc_freq,diff,exp_err,diff_over_err,est_err,wt,used,x,y
// and, for the map, size (the bubble's diameter as drawn, in axis units) and colour (#rrggbb). x and y
// are where the line sits on the graph. Rows and iterations count from 1; diff_over_err is empty for a
// line without uncertainty; used is 0 for a line the fit left out. Doubles in 17 significant digits.
QString drawnCsv(const DrawnView& drawn, const FitTable& table);

// The command: asks for a ".csv" file and writes drawnCsv of what the graph shows, replacing an
// existing file only once the new one is complete; says in a message why it could not, or that the
// graph shows nothing to save. A cancelled dialog writes nothing.
void saveDataCommand(int panel, QWidget* parent);

} // namespace inspect
