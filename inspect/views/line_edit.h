// SPDX-License-Identifier: GPL-3.0-or-later
// Changing lines of the line list from the lines table and the graph: the commands, their keys and
// menus, the table's columns of each line's record and change, and the graph's marks of the changes.
#pragma once

#include "hub.h"
#include "marks.h"

#include <vector>

class QCustomPlot;

namespace inspect {

// The marks of lines with a change not saved yet, above the redraw's plots: a red cross over a removed
// line, an orange diamond round one whose uncertainty changed. Named "lineChangeMarks".
class ChangeMarks : public OverlayPlottable {
  public:
    ChangeMarks(QCPAxis* key, QCPAxis* value);

    // Indices into drawn.items, which stay valid until the next set().
    void set(std::vector<int> removed, std::vector<int> changed);
    const std::vector<int>& removed() const { return removed_; }
    const std::vector<int>& changed() const { return changed_; }

  protected:
    void draw(QCPPainter* painter) override;

  private:
    std::vector<int> removed_, changed_;
};

// The commands (Remove from the line list, Set uncertainty…, ×10, ÷10, Restore), Undo and Redo in the
// Edit menu, Save line list in the File menu, the lines table's Change, Comment and Record columns, and
// the marks of changed lines on `plot`. Needs the line list session (attach_line_list) first.
void attach_line_edit(Hub& hub, QCustomPlot* plot);

} // namespace inspect
