// SPDX-License-Identifier: GPL-3.0-or-later
// The selection and the refresh that every view follows.
#include "hub.h"

#include "display.h"
#include "load_file.h"

namespace inspect {

Hub::Hub(int panel, QObject* parent) : QObject(parent), panel_(panel) {}

const FitTable* Hub::table() const {
    return drawn.iteration >= 0 ? store_table(drawn.iteration) : nullptr;
}

void Hub::select(int row) {
    const FitTable* t = table();
    if (!t || row < 0 || row >= t->rows) row = -1;
    selectedLine_ = row >= 0 ? t->line_number(row) : 0;
    if (row == selected_) return;
    selected_ = row;
    emit selectionChanged(row);
}

void Hub::selectLine(int number) {
    const FitTable* t = table();
    select(t && number > 0 ? t->row_of_line(number) : -1);
}

void Hub::refresh() {
    const bool listing = drawn.loads != loads_;
    loads_ = drawn.loads;
    // A line number names the same line in every iteration, and in the same file read again after a
    // new fit, wherever its row now stands; another file's numbers are other lines.
    const bool other_file = listing && path_ != fitpath;
    path_ = fitpath;
    const FitTable* t = table();
    if (selected_ >= 0) {
        const int row = other_file || !t ? -1 : t->row_of_line(selectedLine_);
        if (row < 0) selectedLine_ = 0;
        if (row != selected_) {
            selected_ = row;
            emit selectionChanged(row);
        }
    }
    emit refreshed(listing);
}

} // namespace inspect
