// SPDX-License-Identifier: GPL-3.0-or-later
// The one place the views beside the panel meet: the listing, the iteration the redraw showed, the
// selected line, compare mode, and the columns views add to the lines table.
#pragma once

#include <QObject>

#include <string>
#include <vector>

#include "comparison.h"
#include "line_columns.h"
#include "store.h"

namespace inspect {

// Owns what the views share and tells every view when the redraw or a load has changed what it shows.
// A view asks it, and follows its signals; no view looks for another.
class Hub : public QObject {
    Q_OBJECT

  public:
    explicit Hub(int panel, QObject* parent = nullptr);

    int panel() const { return panel_; }

    // The table of the iteration the last redraw had to draw (drawn.iteration), or null.
    const FitTable* table() const;

    // The iteration (1-based) the last redraw showed: the one whose table table() is or, when it had
    // no table to draw, the one the Iteration control asked it for.
    int iteration() const { return iteration_; }

    // The listing shown, as the last refresh found it: its path (fitpath), the load it came with
    // (drawn.loads), whether that refresh came with it (a load), and whether that load was of another
    // file than the one before.
    const std::string& listing_path() const { return path_; }
    unsigned long long listing_load() const { return loads_; }
    bool listing_changed() const { return listing_changed_; }
    bool other_file() const { return other_file_; }

    // Compare mode, kept current with every refresh.
    Comparison& comparison() { return comparison_; }
    const Comparison& comparison() const { return comparison_; }

    // The columns views add to the lines table.
    ExtraLineColumns& lines_columns() { return lines_columns_; }

    // The selected line: a row index of that table, or -1 for none. The selection is kept by the
    // line's own number, so it stays across redraws, iteration changes and a new load of the same file
    // while a row has that number (at whatever position), and is cleared by a load of another file.
    int selected_row() const { return selected_; }
    // The selected line's own number, or 0 for none.
    int selected_line() const { return selected_ >= 0 ? selected_line_ : 0; }

    // Selects `row` (-1 clears; a row outside the table clears). Emits selection_changed when it changes.
    void select(int row);
    // Selects the row of line number `number` (none: clears).
    void select_line(int number);

    // Selects several rows at once (a group of lines): the first is the selected row, as select() makes
    // it, and all are shown selected. Kept by line number like the selection; select() and an empty
    // list end it. Emits selection_changed when the rows change.
    void select_rows(const std::vector<int>& rows);
    // The rows select_rows chose that the table still holds, or the selected row alone; empty for none.
    std::vector<int> selected_rows() const;

    // Called from drawn_hook: takes the listing and the iteration, keeps or clears the selection,
    // brings the comparison up to date, then emits refreshed (and the comparison's changed when it did).
    void refresh();

  signals:
    // After every redraw and every load; `listing_changed` is true after a load.
    void refreshed(bool listing_changed);
    void selection_changed(int row);

  private:
    int panel_;
    int iteration_ = 0;
    int selected_ = -1;
    int selected_line_ = 0;
    std::vector<int> group_lines_; // line numbers of the rows select_rows chose
    unsigned long long loads_ = 0;
    std::string path_; // the listing the selection belongs to
    bool listing_changed_ = false, other_file_ = false;
    Comparison comparison_;
    ExtraLineColumns lines_columns_;
};

// The hub made by inspect_attach, or null before.
Hub* hub();

} // namespace inspect
