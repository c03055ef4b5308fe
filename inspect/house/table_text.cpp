// SPDX-License-Identifier: GPL-3.0-or-later
// Tab-separated copies and CSV files of the views' tables.
#include "table_text.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>

#include <cmath>
#include <set>

#include "number_text.h"

namespace inspect {

// NaN is tested before the number is formatted, so a missing figure leaves an empty cell rather
// than a word in the copy.
QString exact_text(double v) {
    if (std::isnan(v)) return {};
    return QString::fromStdString(shortest_number(v));
}

QString csv_field(const QString& text) {
    if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
        return text;
    // The inner quotes are doubled before the outer pair goes on; in the other order the enclosing
    // quotes would be doubled too. The text a"b comes out as "a""b".
    QString q = text;
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

QString table_text(const QTableView& view, QChar separator, bool all_rows) {
    const QAbstractItemModel* m = view.model();
    if (!m) return {};
    QList<int> columns;
    const QHeaderView* h = view.horizontalHeader();
    // Walks the header by position on screen and maps each to the model's column, so columns the
    // user has moved are copied in the order seen.
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (!view.isColumnHidden(c)) columns << c;
    }
    // The selection lists cells, not rows: five selected cells of row 3 give that row once, and
    // the set puts rows in ascending order whatever order they were picked in.
    std::set<int> rows;
    if (!all_rows && view.selectionModel())
        for (const QModelIndex& i : view.selectionModel()->selectedIndexes()) rows.insert(i.row());
    // Reached for all_rows, for a view without a selection model and for an empty selection alike.
    if (rows.empty())
        for (int r = 0; r < m->rowCount(); ++r) rows.insert(r);

    const auto field = [separator](QString s) { return separator == ',' ? csv_field(s) : s; };
    QStringList lines;
    QStringList cells;
    for (int c : columns) {
        const QVariant exact = m->headerData(c, Qt::Horizontal, exact_role);
        // A header set on two lines to keep its column narrow reads as one here.
        cells << field(exact.isValid() ? exact.toString()
                                       : m->headerData(c, Qt::Horizontal).toString().replace('\n', ' '));
    }
    lines << cells.join(separator);
    for (int r : rows) {
        cells.clear();
        for (int c : columns) {
            const QModelIndex i = m->index(r, c);
            const QVariant exact = i.data(exact_role);
            cells << field(exact.isValid() ? exact.toString() : i.data().toString());
        }
        lines << cells.join(separator);
    }
    // The text ends in a line break, and a table without rows still gives its line of titles.
    return lines.join('\n') + '\n';
}

void copy_rows(const QTableView& view) {
    QApplication::clipboard()->setText(table_text(view, '\t'));
}

namespace {

class CopyKeys : public QObject {
  public:
    explicit CopyKeys(QTableView* view) : QObject(view), view_(view) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            copy_rows(*view_);
            event->accept();
            // Returning true ends the event here, so the table's own copy of the current cell does
            // not follow and replace the clipboard text.
            return true;
        }
        return false;
    }

  private:
    QTableView* view_;
};

} // namespace

void copy_on_copy_keys(QTableView* view) {
    // The view owns the filter as its child, so the pointer the filter keeps lasts as long as the
    // filter does.
    view->installEventFilter(new CopyKeys(view));
}

} // namespace inspect

CopyTableView::CopyTableView(QWidget* parent) : QTableView(parent) {
    inspect::copy_on_copy_keys(this);
}
