// SPDX-License-Identifier: GPL-3.0-or-later
// The selected iteration's lines as the plot mode shows them, as CSV.
#include "datacsv.h"

#include "display.h"
#include "panel.h"
#include "store.h"

#include <QFileDialog>
#include <QSaveFile>

#include <cmath>
#include <cstddef>

namespace inspect {
namespace {

constexpr int mapMode = 5;

QString num(double v) {
    return QString::number(v, 'g', 17);
}

// Quantum numbers per state of a table, from its own layout: the panel's count may have changed since.
int qnPerState(const FitTable& t) {
    return t.rows > 0 ? static_cast<int>(t.QN.size() / (2 * static_cast<std::size_t>(t.rows))) : 0;
}

} // namespace

QString drawnCsv(const DrawnView& d, const FitTable& t) {
    const int n = qnPerState(t);
    const bool map = d.mode == mapMode;
    QString out = QStringLiteral("iteration,row");
    for (const char* side : {"up", "lo"})
        for (int p = 1; p <= n; ++p) out += QStringLiteral(",%1%2").arg(QLatin1String(side)).arg(p);
    out += QStringLiteral(",exp_freq,calc_freq,diff,exp_err,diff_over_err,est_err,wt,used,x,y");
    if (map) out += QStringLiteral(",size,colour");
    out += '\n';
    for (const DrawnItem& item : d.items) {
        if (item.row < 0 || item.row >= t.rows) continue;
        const auto i = static_cast<std::size_t>(item.row);
        out += QString::number(d.iteration + 1) + ',' + QString::number(item.row + 1);
        for (int k = 0; k < 2 * n; ++k) out += ',' + QString::number(t.qn_run(k)[i]);
        const double unc = t.unc[i];
        const bool excluded = i < t.excluded.size() && t.excluded[i] != 0;
        out += ',' + num(t.mfs[i]) + ',' + num(t.cfs[i]) + ',' + num(t.res[i]) + ',' + num(unc) + ',' +
               (unc != 0 ? num(t.res[i] / unc) : QString()) + ',' +
               num(i < t.est_err.size() ? t.est_err[i] : 0.0) + ',' + num(t.weight(item.row)) + ',' +
               (excluded ? '0' : '1') + ',' + num(item.x) + ',' + num(item.y);
        if (map)
            out += ',' + num(item.d) + QStringLiteral(",#%1").arg(item.colour & 0xFFFFFF, 6, 16, QChar('0'));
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
    if (!table || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = table ? file.errorString() : QStringLiteral("the graph no longer shows lines");
        MessagePopup("Save data", QStringLiteral("The data could not be saved to \"%1\": %2")
                                      .arg(path, reason)
                                      .toUtf8()
                                      .constData());
    }
}

} // namespace inspect
