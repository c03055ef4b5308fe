// SPDX-License-Identifier: GPL-3.0-or-later
// The records of the fit's input that the fit skipped ("Bad Line"): counted below the iteration's
// read-outs, listed in the count's tooltip.
#include "views.h"

#include "host.h"
#include "panel.h"
#include "store.h"

#include <QSpinBox>

namespace inspect {

// A tooltip of a few hundred lines would not fit a screen: the first ones, and how many more.
constexpr std::size_t listed_at_most = 40;

QString skipped_text(const std::vector<SkippedLine>& skipped) {
    QString s =
        QStringLiteral("Records of the fit's input that the fit could not use and left out of every "
                       "table (\"Bad Line\" in the listing); the lines after one are numbered past it.");
    if (skipped.empty()) return s + QStringLiteral("<br>This listing has none.");
    s += QStringLiteral("<pre>");
    for (std::size_t k = 0; k < skipped.size() && k < listed_at_most; ++k)
        s += QStringLiteral("Line %1: %2\n")
                 .arg(skipped[k].line)
                 .arg(QString::fromStdString(skipped[k].text).toHtmlEscaped());
    if (skipped.size() > listed_at_most)
        s += QStringLiteral("… and %1 more\n").arg(skipped.size() - listed_at_most);
    return s + QStringLiteral("</pre>");
}

void attach_skipped(Hub& hub) {
    auto* out = make_count_box("skippedOut", skipped_text({}));
    if (!host::add_row_below(hub.panel(), PANEL_NROWS, "Skipped by the fit:", out)) {
        delete out;
        return;
    }
    QObject::connect(&hub, &Hub::refreshed, out, [out](bool listing_changed) {
        if (!listing_changed) return;
        out->setValue(static_cast<int>(skipped_lines.size()));
        out->setToolTip(skipped_text(skipped_lines));
    });
}

} // namespace inspect
