// SPDX-License-Identifier: GPL-3.0-or-later
// The lines table's model: the drawn iteration's rows in the store, seen through a permutation.
#pragma once

#include <QAbstractTableModel>

#include <vector>

#include "line_columns.h"
#include "lines_order.h"
#include "store.h"

namespace inspect {

// Row `line` of `t` in `column` as text: as the lines table shows it, or (exact) with every digit a
// double holds, for copies and files.
QString line_cell_text(const FitTable& t, int line, LineColumn column, bool exact);

// Per column of the lines table, the decimals its figures show for table `t`: those the listing
// printed for it, or more where a figure needs them; -1 for a column without figures.
std::vector<int> line_decimals(const FitTable& t);
// Row `line` of `t` in `column` as the lines table shows it, with `decimals` from line_decimals(t):
// the figures of one column carry the same number of decimals.
QString shown_line_text(const FitTable& t, int line, LineColumn column, const std::vector<int>& decimals);

// Reads the store's arrays directly: a view row is a row index, nothing is copied. Sorting replaces
// the permutation; the filter "only what the map draws" keeps the rows the last redraw drew. The
// permutation is made when a row's place is first asked for (a cell, line_at, view_row_of), not when the
// table or the sort changes: a table nobody looks at is not sorted.
class LinesModel : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    // Follows the last redraw (drawn) over `table` (null: empty). A new table or listing sorts again;
    // the same table only takes the new drawn / held-back states.
    void refresh(const FitTable* table, bool listing_changed);

    void set_only_drawn(bool on);
    bool only_drawn() const { return only_drawn_; }

    // The row index at view row r, and the view row of row index `line` (-1 when not shown).
    int line_at(int r) const {
        take_order();
        return shown_[static_cast<std::size_t>(r)];
    }
    int view_row_of(int line) const;
    int line_count() const { return table_ ? table_->rows : 0; }

    // A cell as text (line_cell_text of the table shown); shown (not exact), the figures of one column
    // carry the same number of decimals.
    QString cell_text(int line, LineColumn column, bool exact) const;
    // A column's title; a frequency, residual, uncertainty or error names `unit`.
    static QString column_title(LineColumn column, const QString& unit = QStringLiteral("MHz"));
    // The unit the headers name for the table shown: cm⁻¹ when it holds infrared lines alone.
    QString header_unit() const { return unit_; }

    // Replaces the added columns (none: the table's own only) and sorts again when sorted by one; a
    // sort by a column that goes away returns to the default, worst residual / uncertainty first.
    void set_extra_columns(std::vector<ExtraLineColumn> columns);
    int extra_column_count() const { return static_cast<int>(extra_.size()); }
    // Any column's title and text (the table's own or an added one), by section.
    QString section_title(int section) const;
    QString section_text(int line, int section, bool exact) const;

    LineColumn sort_column() const { return sort_column_; }
    bool sort_descending() const { return descending_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  private:
    enum State : unsigned char { not_drawn, drawn_now, held_back };
    void take_drawn();
    void take_decimals();
    // The order and the filter's rows, made again when they are out of date.
    void take_order() const;
    void apply_filter() const;
    std::vector<int> ordered_rows() const;
    // What the added columns say of a row: the background of its cell in `section`, and their notes
    // (each after a line break) for its tooltips.
    QVariant extra_background(int line, int section) const;
    QString extra_notes(int line) const;

    const FitTable* table_ = nullptr;
    QString unit_ = QStringLiteral("MHz");
    bool mixed_ = false; // the table holds microwave and infrared lines
    // Per column, the decimals its figures show: those the listing printed for it, or more where a
    // figure needs them; -1 for a column without figures.
    std::vector<int> decimals_;
    mutable std::vector<int> sorted_;  // every row index, in the sort order
    mutable std::vector<int> shown_;   // the rows the filter keeps, in the sort order
    mutable std::vector<int> pos_;     // row index -> view row, or -1
    mutable bool order_stale_ = false; // sorted_, shown_ and pos_ are of another table or sort
    int shown_count_ = 0;              // the rows the filter keeps
    int drawn_count_ = 0;              // the rows the last redraw drew
    std::vector<unsigned char> state_;
    bool map_mode_ = false;
    bool only_drawn_ = false;
    LineColumn sort_column_ = LineColumn::ratio;
    bool descending_ = true;
    std::vector<ExtraLineColumn> extra_;
    int sort_extra_ = -1; // the added column sorted by, or -1
};

} // namespace inspect
