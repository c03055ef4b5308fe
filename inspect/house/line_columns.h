// SPDX-License-Identifier: GPL-3.0-or-later
// The lines table's interface for columns other views add after its own.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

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

  signals:
    void changed();

  private:
    struct Owned {
        const QObject* owner;
        std::vector<ExtraLineColumn> columns;
        QMetaObject::Connection gone; // takes the columns away when the owner is destroyed
    };
    std::vector<Owned> owned_;
};

} // namespace inspect
