// SPDX-License-Identifier: GPL-3.0-or-later
// Units on the graph: the axis titles name the unit of what they show, and where a listing holds both
// microwave lines (MHz) and infrared lines (cm⁻¹) on one axis, a layer above the redraw's plots marks
// the infrared ones, with its own check box and count.
#include "infrared.h"
#include "views.h"

#include "display.h"
#include "host.h"
#include "panel.h"
#include "units.h"

#include <QCheckBox>
#include <QSpinBox>

namespace inspect {
namespace {

// The redraw's title with " (unit)" after it; a title that already names a unit of ours gets it
// replaced, so that titles the redraw did not set again do not pile up units.
QString with_unit(QString title, const QString& unit) {
    for (const char* u : {units::mhz, units::wavenumber}) {
        const int at = title.indexOf(QStringLiteral(" (%1").arg(QString::fromUtf8(u)));
        if (at >= 0 && title.endsWith(')')) title.truncate(at);
    }
    return unit.isEmpty() ? title : QStringLiteral("%1 (%2)").arg(title, unit);
}

class Infrared : public QObject {
  public:
    Infrared(Hub& hub, QCustomPlot* plot) : QObject(&hub), hub_(hub), plot_(plot) {
        layer_ = new InfraredLayer(plot_->xAxis, plot_->yAxis);
        layer_->setLayer(views_layer(hub.panel(), plot_));

        count_ = make_count_box("infraredOut",
                                "Infrared lines of this iteration's table (negative uncertainty): their "
                                "frequencies and residuals are in cm\u207B\u00B9, the others' in MHz");
        box_ = new QCheckBox("Mark infrared lines");
        box_->setObjectName("markInfraredCheck");
        box_->setChecked(true);
        box_->setToolTip("A blue diamond round the marker of every infrared line, in the residual plots of "
                         "a listing with both microwave and infrared lines");
        host::add_row_below(hub.panel(), PANEL_NROWS, QString(), box_);
        host::add_row_below(hub.panel(), PANEL_NROWS, "Infrared lines:", count_);
        connect(box_, &QCheckBox::toggled, this, [this](bool on) {
            layer_->set_shown(on);
            plot_->replot(QCustomPlot::rpQueuedReplot);
        });
        connect(&hub, &Hub::refreshed, this, [this](bool) { refreshed(); });
    }

  private:
    void refreshed() {
        const FitTable* t = hub_.table();
        const units::Kinds kinds = units::count(t);
        count_->setValue(kinds.infrared);
        // Only where both kinds share the axes does a mark tell them apart.
        const bool marking = t && kinds.both() && is_marker_mode(drawn.mode);
        box_->setEnabled(kinds.both());
        std::vector<int> marked;
        if (marking)
            for (std::size_t k = 0; k < drawn.items.size(); ++k) {
                const int row = drawn.items[k].row;
                if (row >= 0 && row < t->rows && units::infrared(*t, row))
                    marked.push_back(static_cast<int>(k));
            }
        layer_->set(&drawn.items, std::move(marked));
        name_units(t ? QString::fromStdString(units::of_table(kinds)) : QString());
        plot_->replot(QCustomPlot::rpQueuedReplot);
    }

    // The residual, and the measured frequency it is plotted against, are in the lines' units; a
    // quantum number has none.
    void name_units(const QString& unit) {
        const int h = hub_.panel();
        const bool residuals = is_marker_mode(drawn.mode);
        const auto rename = [h](int attribute, const QString& u) {
            char title[RT_TYPEFACE_MAX] = "";
            if (GetCtrlAttribute(h, PANEL_GRAPH, attribute, title) < 0) return;
            const QString now = with_unit(QString::fromUtf8(title), u);
            if (now != QString::fromUtf8(title))
                SetCtrlAttribute(h, PANEL_GRAPH, attribute, now.toUtf8().constData());
        };
        rename(ATTR_XNAME, residuals && drawn.mode == mode_frequency ? unit : QString());
        rename(ATTR_YNAME, residuals ? unit : QString());
    }

    Hub& hub_;
    QCustomPlot* plot_;
    InfraredLayer* layer_;
    QSpinBox* count_;
    QCheckBox* box_;
};

} // namespace

void attach_units(Hub& hub) {
    if (QCustomPlot* plot = host::graph_plot(hub.panel(), PANEL_GRAPH)) new Infrared(hub, plot);
}

} // namespace inspect
