// SPDX-License-Identifier: GPL-3.0-or-later
// Tab-separated copies and CSV files of the fit views' tables.
#include "table_text.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSaveFile>

#include <cmath>
#include <set>

#include "number_text.h"
#include "userint.h"

QString CopyTableView::selected_text() const {
    const QAbstractItemModel* m = model();
    if (!m) return {};
    QList<int> columns;
    const QHeaderView* h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (!isColumnHidden(c)) columns << c;
    }
    std::set<int> rows;
    if (selectionModel())
        for (const QModelIndex& i : selectionModel()->selectedIndexes()) rows.insert(i.row());
    if (rows.empty())
        for (int r = 0; r < m->rowCount(); ++r) rows.insert(r);

    QStringList lines;
    QStringList cells;
    // A header set on two lines to keep its column narrow reads as one here.
    for (int c : columns) cells << m->headerData(c, Qt::Horizontal).toString().replace('\n', ' ');
    lines << cells.join('\t');
    for (int r : rows) {
        cells.clear();
        for (int c : columns) cells << m->index(r, c).data().toString();
        lines << cells.join('\t');
    }
    return lines.join('\n') + '\n';
}

void CopyTableView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(selected_text());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

QString csv_field(const QString& text) {
    if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
        return text;
    QString q = text;
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

QString csv_number(double v) {
    if (std::isnan(v)) return {};
    return QString::fromStdString(shortest_number(v));
}

QString write_whole_file(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
    if (file.write(bytes) != bytes.size()) return file.errorString();
    if (!file.commit()) return file.errorString();
    return {};
}

bool save_csv_as(const char* title, const QString& text) {
    char path[RT_PATH_MAX] = "";
    const int chosen = FileSelectPopup("", "*.csv", "", title, VAL_SAVE_BUTTON, 0, 1, 1, 1, path);
    if (chosen < 0) {
        MessagePopup(title, GetRuntimeErrorText());
        return false;
    }
    if (chosen == VAL_NO_FILE_SELECTED) return false;
    const QString name = QString::fromUtf8(path);
    if (const QString reason = write_whole_file(name, text.toUtf8()); !reason.isEmpty()) {
        MessagePopup(title, QString("cannot write %1: %2").arg(name, reason).toUtf8().constData());
        return false;
    }
    return true;
}
