// SPDX-License-Identifier: GPL-3.0-or-later
// The listing, the iteration, the selection and the refresh that every view follows.
#include "hub.h"

#include "display.h"
#include "load_file.h"
#include "panel.h"

namespace inspect {
namespace {

// The iteration the redraw showed: the one it drew a table of, else the one it was asked for (the
// redraw has read the control, and nothing since has written it).
int shown_iteration(int panel) {
    if (drawn.iteration >= 0) return drawn.iteration + 1;
    int it = 0;
    GetCtrlVal(panel, PANEL_ITERATION, &it);
    return it;
}

} // namespace

Hub::Hub(int panel, QObject* parent)
    : QObject(parent), panel_(panel), iteration_(shown_iteration(panel)), comparison_(*this) {}

const FitTable* Hub::table() const {
    return drawn.iteration >= 0 ? store_table(drawn.iteration) : nullptr;
}

void Hub::select(int row) {
    const FitTable* t = table();
    if (!t || row < 0 || row >= t->rows) row = -1;
    selected_line_ = row >= 0 ? t->line_number(row) : 0;
    const bool had_group = !group_lines_.empty();
    group_lines_.clear();
    if (row == selected_ && !had_group) return;
    selected_ = row;
    emit selection_changed(row);
}

void Hub::select_line(int number) {
    const FitTable* t = table();
    select(t && number > 0 ? t->row_of_line(number) : -1);
}

void Hub::select_rows(const std::vector<int>& rows) {
    const FitTable* t = table();
    std::vector<int> lines;
    if (t)
        for (int r : rows)
            if (r >= 0 && r < t->rows) lines.push_back(t->line_number(r));
    if (lines.size() < 2) {
        select(lines.empty() ? -1 : t->row_of_line(lines.front()));
        return;
    }
    if (lines == group_lines_ && selected_ >= 0) return;
    group_lines_ = std::move(lines);
    selected_line_ = group_lines_.front();
    selected_ = t->row_of_line(selected_line_);
    emit selection_changed(selected_);
}

std::vector<int> Hub::selected_rows() const {
    const FitTable* t = table();
    std::vector<int> rows;
    if (!t || selected_ < 0) return rows;
    if (group_lines_.empty()) return {selected_};
    for (int n : group_lines_)
        if (const int r = t->row_of_line(n); r >= 0) rows.push_back(r);
    return rows;
}

void Hub::refresh() {
    const bool listing = drawn.loads != loads_;
    loads_ = drawn.loads;
    // A line number names the same line in every iteration, and in the same file read again after a
    // new fit, wherever its row now stands; another file's numbers are other lines.
    const bool other_file = listing && path_ != fitpath;
    path_ = fitpath;
    listing_changed_ = listing;
    other_file_ = other_file;
    iteration_ = shown_iteration(panel_);
    const FitTable* t = table();
    if (selected_ >= 0) {
        const int row = other_file || !t ? -1 : t->row_of_line(selected_line_);
        if (row < 0) {
            selected_line_ = 0;
            group_lines_.clear();
        }
        if (row != selected_) {
            selected_ = row;
            emit selection_changed(row);
        }
    }
    const bool compared = comparison_.follow(listing, other_file);
    emit refreshed(listing);
    if (compared) emit comparison_.changed();
}

} // namespace inspect
