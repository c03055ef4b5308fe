// SPDX-License-Identifier: GPL-3.0-or-later
// The selected iteration's lines as the plot mode shows them, as CSV.
#include "datacsv.h"

#include "display.h"
#include "hub.h"
#include "lines_model.h"
#include "lines_order.h"
#include "panel.h"
#include "save.h"
#include "store.h"
#include "table_text.h"
#include "units.h"

namespace inspect {

QString drawn_csv(const DrawnView& d, const FitTable& t) {
    const bool map = d.mode == mode_map;
    // The unit as the lines table's headers name it.
    const units::Kinds kinds = units::count(&t);
    const QString unit = QString::fromUtf8(units::of_header(kinds));
    QString out;
    for (int c = 0; c < line_column_count; ++c) {
        if (c) out += ',';
        out += csv_field(LinesModel::column_title(static_cast<LineColumn>(c), unit));
    }
    if (map) out += QStringLiteral(",Size,Colour");
    out += '\n';
    for (const DrawnItem& item : d.items) {
        if (item.row < 0 || item.row >= t.rows) continue;
        for (int c = 0; c < line_column_count; ++c) {
            if (c) out += ',';
            out += csv_field(line_cell_text(t, item.row, static_cast<LineColumn>(c), true));
        }
        if (map)
            out += ',' + exact_text(item.d) +
                   QStringLiteral(",#%1").arg(item.colour & 0xFFFFFF, 6, 16, QChar('0'));
        out += '\n';
    }
    return out;
}

void save_data_command(int, QWidget*) {
    const FitTable* table = hub() ? hub()->table() : nullptr;
    if (!table || drawn.items.empty()) {
        MessagePopup("Save data", "Nothing to save: the graph shows no lines.");
        return;
    }
    const SaveAs save =
        beside_listing({"Save the plotted data as CSV", QStringLiteral("The data"), "*.csv", "", {}, {}},
                       iteration_part(false) + QStringLiteral("-data.csv"));
    save_text_as(save, [](QString& reason) {
        // What is shown may have changed while the dialog was open (a reload): save what is shown now.
        const FitTable* now = hub() ? hub()->table() : nullptr;
        if (!now) {
            reason = QStringLiteral("the graph no longer shows lines");
            return QString();
        }
        return drawn_csv(drawn, *now);
    });
}

} // namespace inspect
