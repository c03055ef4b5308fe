// SPDX-License-Identifier: GPL-3.0-or-later
// The one place the views beside the panel meet: what the redraw drew, and the selected line.
#pragma once

#include <QObject>

#include <string>

#include "store.h"

namespace inspect {

// Owns the selection and tells every view when the redraw or a load has changed what it shows.
class Hub : public QObject {
    Q_OBJECT

  public:
    explicit Hub(int panel, QObject* parent = nullptr);

    int panel() const { return panel_; }

    // The table of the iteration the last redraw had to draw (drawn.iteration), or null.
    const FitTable* table() const;

    // The selected line: a row index of that table, or -1 for none. The selection is kept by the
    // line's own number, so it stays across redraws, iteration changes and a new load of the same file
    // while a row has that number (at whatever position), and is cleared by a load of another file.
    int selectedRow() const { return selected_; }
    // The selected line's own number, or 0 for none.
    int selectedLine() const { return selected_ >= 0 ? selectedLine_ : 0; }

    // Selects `row` (-1 clears; a row outside the table clears). Emits selectionChanged when it changes.
    void select(int row);
    // Selects the row of line number `number` (none: clears).
    void selectLine(int number);

    // Called from drawn_hook: keeps or clears the selection, then emits refreshed.
    void refresh();

  signals:
    // After every redraw and every load; `listingChanged` is true after a load.
    void refreshed(bool listingChanged);
    void selectionChanged(int row);

  private:
    int panel_;
    int selected_ = -1;
    int selectedLine_ = 0;
    unsigned long long loads_ = 0;
    std::string path_; // the listing the selection belongs to
};

// The hub made by inspect_attach, or null before.
Hub* hub();

} // namespace inspect
