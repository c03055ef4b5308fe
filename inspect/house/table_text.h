// SPDX-License-Identifier: GPL-3.0-or-later
// Text out of a table view: tab-separated copies for the clipboard and CSV files, shared by the fit views.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTableView>

// A table view whose Ctrl+C (the platform's copy keys) copies the selected rows as tab-separated
// text with a header row, instead of only the current cell.
class CopyTableView : public QTableView {
  public:
    using QTableView::QTableView;

    // The visible columns' headers and the selected rows (every row when none is selected), in the
    // order shown, tab-separated, one line per row.
    QString selected_text() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// One CSV field: quoted when it holds a comma, a quote or a line break (\n or \r), quotes doubled.
QString csv_field(const QString& text);

// A double as the CSV files write it: the shortest text that reads back as it, empty for NaN.
QString csv_number(double v);

// Writes bytes to path through a save file opened unbuffered, so that a write the disk refuses fails
// with the system's reason, and an existing file is replaced only by the complete new one. Returns an
// empty string on success, else the reason.
QString write_whole_file(const QString& path, const QByteArray& bytes);

// Asks for a CSV file name through the run-time's file dialog and writes text there; a failure is
// shown in a message box titled `title`. False when cancelled or failed.
bool save_csv_as(const char* title, const QString& text);
