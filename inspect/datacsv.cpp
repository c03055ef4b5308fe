// SPDX-License-Identifier: GPL-3.0-or-later
// The selected iteration's lines as the plot mode shows them, as CSV.
#include "datacsv.h"

#include "display.h"
#include "lines_model.h"
#include "lines_order.h"
#include "panel.h"
#include "store.h"

#include <QFileDialog>
#include <QSaveFile>

namespace inspect {
namespace {

constexpr int mapMode = 5;

// A CSV field: quoted, with its quotes doubled, when it holds a comma, a quote or a line break.
QString field(const QString& v) {
    if (!v.contains(QLatin1Char(',')) && !v.contains(QLatin1Char('"')) && !v.contains(QLatin1Char('\n')) &&
        !v.contains(QLatin1Char('\r')))
        return v;
    QString q = v;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

QString drawnCsv(const DrawnView& d, const FitTable& t) {
    LinesModel lines;
    lines.refresh(&t, true);
    const bool map = d.mode == mapMode;
    QString out;
    for (int c = 0; c < line_column_count; ++c) {
        if (c) out += ',';
        out += field(LinesModel::columnTitle(static_cast<LineColumn>(c)));
    }
    if (map) out += QStringLiteral(",Size,Colour");
    out += '\n';
    for (const DrawnItem& item : d.items) {
        if (item.row < 0 || item.row >= t.rows) continue;
        for (int c = 0; c < line_column_count; ++c) {
            if (c) out += ',';
            out += field(lines.cellText(item.row, static_cast<LineColumn>(c), true));
        }
        if (map)
            out += ',' + QString::fromStdString(exact_number(item.d)) +
                   QStringLiteral(",#%1").arg(item.colour & 0xFFFFFF, 6, 16, QChar('0'));
        out += '\n';
    }
    return out;
}

void saveDataCommand(int, QWidget* parent) {
    const FitTable* table = drawn.iteration >= 0 ? store_table(drawn.iteration) : nullptr;
    if (!table || drawn.items.empty()) {
        MessagePopup("Save data", "Nothing to save: the graph shows no lines.");
        return;
    }
    QFileDialog files(parent, QObject::tr("Save data as"));
    files.setObjectName("saveDataDialog");
    files.setAcceptMode(QFileDialog::AcceptSave);
    files.setFileMode(QFileDialog::AnyFile);
    files.setNameFilters({QObject::tr("CSV table (*.csv)"), QObject::tr("All files (*)")});
    files.setDefaultSuffix(QStringLiteral("csv"));
    if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty()) return;
    const QString path = files.selectedFiles().constFirst();
    // What is shown may have changed while the dialog was open (a reload): save what is shown now.
    table = drawn.iteration >= 0 ? store_table(drawn.iteration) : nullptr;
    const QByteArray bytes = table ? drawnCsv(drawn, *table).toUtf8() : QByteArray();
    QSaveFile file(path);
    // Unbuffered, so that a write the disk refuses fails with the system's reason.
    if (!table || !file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = table ? file.errorString() : QStringLiteral("the graph no longer shows lines");
        MessagePopup("Save data", QStringLiteral("The data could not be saved to \"%1\": %2")
                                      .arg(path, reason)
                                      .toUtf8()
                                      .constData());
    }
}

} // namespace inspect
