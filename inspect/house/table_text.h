// SPDX-License-Identifier: GPL-3.0-or-later
// Text out of a table view: tab-separated copies for the clipboard and CSV files, shared by every view.
#pragma once

#include <QString>
#include <QTableView>

namespace inspect {

// The role through which a model gives a cell's exact text for copies and files (every digit the
// double holds, as exact_text writes it) where it shows fewer on screen, and a header's title on one
// line; models without it give their display text.
constexpr int exact_role = Qt::UserRole + 40;

// A number as files and copies write it: the shortest text that reads back as the same double
// (fixed notation where a listing's numbers live), empty for NaN.
QString exact_text(double v);

// One CSV field: quoted when it holds a comma, a quote or a line break (\n or \r), quotes doubled.
QString csv_field(const QString& text);

// The one text of a table's rows: the visible columns' titles, then the rows in the order shown (the
// selected ones, or every row when none is selected or `all_rows`), cells as exact_role gives them;
// separated by `separator` (a tab for copies, a comma for CSV, whose fields are then quoted as needed),
// one line per row.
QString table_text(const QTableView& view, QChar separator, bool all_rows = false);

// Puts table_text of the selected rows (every row when none is) on the clipboard.
void copy_rows(const QTableView& view);

// Makes the platform's copy keys (Ctrl+C) of `view` call copy_rows, instead of copying the current
// cell alone.
void copy_on_copy_keys(QTableView* view);

} // namespace inspect

// A table view whose copy keys copy its rows (copy_rows).
class CopyTableView : public QTableView {
  public:
    explicit CopyTableView(QWidget* parent = nullptr);

    // The rows copy_rows copies.
    QString selected_text() const { return inspect::table_text(*this, '\t'); }
};
