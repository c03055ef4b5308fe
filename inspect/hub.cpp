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
    if (row == selected_) return;
    selected_ = row;
    emit selectionChanged(row);
}

void Hub::refresh() {
    const bool listing = drawn.loads != loads_;
    loads_ = drawn.loads;
    // Row numbers of one listing name the same line in every iteration, and in the same file read
    // again after a new fit; another file's rows are other lines.
    const bool other_file = listing && path_ != fitpath;
    path_ = fitpath;
    const FitTable* t = table();
    if (selected_ >= 0 && (other_file || !t || selected_ >= t->rows)) {
        selected_ = -1;
        emit selectionChanged(-1);
    }
    emit refreshed(listing);
}

} // namespace inspect
