// SPDX-License-Identifier: GPL-3.0-or-later
// The lines table's interface for columns other views add after its own.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class QAction;

namespace inspect {

// A column another view adds after the table's own (compare mode's differences): its value per row
// index, NaN where the row has none. It shows with `decimals` decimals (-1: six significant digits)
// and sorts by its size, sign ignored, rows without a value last.
struct ExtraLineColumn {
    QString title, tip;
    std::function<double(int line)> value;
    int decimals = -1;
    // Optional: a row's flag, 0 none, 1 worth a look, 2 serious, 3 of note, shown as the cell's background
    // (every cell of the row when flag_row); and a row's note, added to the tooltip of every cell of the
    // row.
    std::function<int(int line)> flag{};
    bool flag_row = false;
    std::function<QString(int line)> row_tip{};
    // A column of words rather than figures: the row's text, shown left-aligned and sorted by it
    // (`value` is then not read), the cell's own tooltip, and its colour as the model gives it for
    // Qt::ForegroundRole (a QBrush or QColor; empty or invalid: the table's own).
    std::function<QString(int line)> text = {};
    std::function<QString(int line)> cell_tip = {};
    std::function<QVariant(int line)> colour = {};
};

// The columns added to the lines table, owned by the hub: a view sets its own, the lines table shows
// them all. An owner's columns go when the owner does, so no table reads a value of a view that is gone.
class ExtraLineColumns : public QObject {
    Q_OBJECT

  public:
    // Replaces the columns `owner` added (none: takes them away). Owners' columns follow each other in
    // the order the owners first added some. Emits changed unless nothing was there and nothing comes.
    void set(const QObject* owner, std::vector<ExtraLineColumn> columns);
    // Every added column, in the order shown.
    std::vector<ExtraLineColumn> columns() const;
    int count() const;

    // Commands on the lines chosen in the table (its context menu and keys), which the table takes
    // when it is made or when they change; and the rows the table has chosen (its selected rows, else
    // the hub's selected line), as the table tells them.
    void add_actions(const QList<QAction*>& actions);
    QList<QAction*> actions() const;
    std::function<std::vector<int>()> chosen_rows;

  signals:
    void changed();
    void actions_changed();

  private:
    struct Owned {
        const QObject* owner;
        std::vector<ExtraLineColumn> columns;
        QMetaObject::Connection gone; // takes the columns away when the owner is destroyed
    };
    std::vector<Owned> owned_;
    QList<QPointer<QObject>> actions_; // QActions
};

} // namespace inspect
