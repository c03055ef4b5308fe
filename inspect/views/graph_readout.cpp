// SPDX-License-Identifier: GPL-3.0-or-later
// The graph's read-out: the line under the mouse, its numbers as the lines table shows them.
#include "graph.h"

#include "display.h"
#include "lines_model.h"
#include "units.h"

#include <qcustomplot.h>
#include <QHelpEvent>
#include <QToolTip>

#include <cmath>

namespace inspect {

// Builds the HTML tooltip shown while the mouse rests on the plot. A filter on the plot catches
// tooltip events, asks the picks which drawn items lie under the pointer, and formats the row of
// the first hit with the others only counted. The decimals are kept between hovers and measured
// again when the table or its listing changes. A row outside the table gives an empty string, and
// with nothing under the pointer general help is shown instead.
QString hover_text(const FitTable& t, int row, const std::vector<int>& decimals, std::size_t others) {
    if (row < 0 || row >= t.rows) return {};
    const auto shown = [&](LineColumn c) { return shown_line_text(t, row, c, decimals); };
    QString s = QStringLiteral("<b>Line %1</b>&nbsp;&nbsp;%2 ← %3<table>")
                    .arg(shown(LineColumn::row), shown(LineColumn::upper), shown(LineColumn::lower));
    const auto line = [&s](const QString& name, const QString& value) {
        // Both values go in through one arg call, so a percent sign inside a name or value is
        // never taken for a place marker.
        s += QStringLiteral("<tr><td>%1</td><td align=right>&nbsp;%2</td></tr>").arg(name, value);
    };
    const QString unit = QStringLiteral("&nbsp;") + QString::fromUtf8(units::of_row(t, row));
    line("Measured", shown(LineColumn::measured) + unit);
    line("Calculated", shown(LineColumn::calculated) + unit);
    line("Residual", shown(LineColumn::residual) + unit);
    line("Uncertainty", shown(LineColumn::uncertainty) + unit);
    line("Residual ÷ uncertainty", shown(LineColumn::ratio));
    line("Est. error", shown(LineColumn::est_err) + unit);
    s += "</table>";
    const double u = t.unc[static_cast<std::size_t>(row)];
    s += u > 0   ? "microwave line (MHz)"
         : u < 0 ? "infrared line (cm\u207B\u00B9)"
                 : "uncertainty 0: neither microwave nor infrared";
    if (t.blend_of(row)) {
        // The blend's own figures have no column: they take the decimals of the averaged ones.
        const auto like = [&](double v, LineColumn c) {
            // A column past the end of decimals passes -1 instead of reading beyond the vector.
            const auto k = static_cast<std::size_t>(c);
            return QString::fromStdString(number_with_decimals(v, k < decimals.size() ? decimals[k] : -1));
        };
        s += QStringLiteral("<br>blend (weight %1, own calc %2%4, own residual %3%4)")
                 .arg(shown(LineColumn::weight), like(t.own_calc(row), LineColumn::calculated),
                      like(t.own_diff(row), LineColumn::residual), unit);
    }
    if (row_excluded(t, row)) s += "<br><b>not used in the fit</b>";
    if (others > 0)
        s += QStringLiteral("<br><i>%1 more line%2 here: click again to step through them</i>")
                 .arg(others)
                 .arg(others > 1 ? "s" : "");
    return s;
}

namespace {

// Parented to the hub, which deletes it; the plot and the picks are only borrowed and must stay
// alive as long as events can arrive.
class GraphReadout : public QObject {
  public:
    GraphReadout(Hub& hub, QCustomPlot* plot, const GraphPicks& picks)
        : QObject(&hub), hub_(hub), plot_(plot), picks_(picks) {
        setObjectName("graphReadout");
        plot_->installEventFilter(this);
        // The table's decimals follow its table; measured at the first hover over a new one, so a load
        // does not pay for them twice (a table whose listing did not print them takes a pass over it).
        connect(&hub, &Hub::refreshed, this, [this](bool listing_changed) {
            // The pointer alone is not enough: a changed listing can leave the table at the same
            // address, so either sign marks the decimals stale.
            if (listing_changed || hub_.table() != table_) stale_ = true;
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != plot_ || event->type() != QEvent::ToolTip) return false;
        auto* e = static_cast<QHelpEvent*>(event);
        const std::vector<int> hits = picks_.hits_at(e->pos());
        const FitTable* t = hub_.table();
        // The pointer is compared again here, so decimals measured on one table are never used for
        // another even if no refresh came between.
        if (!hits.empty() && t && (stale_ || t != table_)) {
            decimals_ = line_decimals(*t);
            table_ = t;
            stale_ = false;
        }
        if (!hits.empty()) {
            const int row = drawn.items[static_cast<std::size_t>(hits.front())].row;
            // With three hits the count passed is 2, which reads "2 more lines here". Without a
            // table the text stays empty, and Qt hides the tooltip for empty text.
            QString text = t ? hover_text(*t, row, decimals_, hits.size() - 1) : QString();
            // What the views that add columns to the lines table say of the line.
            for (const ExtraLineColumn& c : hub_.lines_columns().columns())
                if (t && c.row_tip && !c.row_tip(row).isEmpty())
                    text += "<br>" + c.row_tip(row).toHtmlEscaped();
            QToolTip::showText(e->globalPos(), text, plot_);
        } else if (QWidget* holder = plot_->parentWidget()) {
            QToolTip::showText(e->globalPos(),
                               holder->toolTip() +
                                   ". Hover a point to name its line, click to select it; the wheel zooms, "
                                   "dragging pans, Ctrl+drag or the right button zooms to a rectangle, "
                                   "double-click or Home restores autoscale.",
                               plot_);
        }
        // The event is consumed even when nothing was shown, so the plot does not go on to handle
        // the tooltip itself.
        return true;
    }

  private:
    Hub& hub_;
    QCustomPlot* plot_;
    const GraphPicks& picks_;
    // Only compared with the hub's table to tell whether decimals_ still fits; it is not read
    // through.
    const FitTable* table_ = nullptr;
    std::vector<int> decimals_;
    // Starts true so that the first hover over a point measures the decimals.
    bool stale_ = true;
};

} // namespace

void attach_readout(Hub& hub, QCustomPlot* plot, const GraphPicks& picks) {
    new GraphReadout(hub, plot, picks);
}

} // namespace inspect
