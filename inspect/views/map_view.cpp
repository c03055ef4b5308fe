// SPDX-License-Identifier: GPL-3.0-or-later
// Fit bubbles, the map's legend and the graph's title, each following the hub after every redraw.
#include "map_view.h"

#include "display.h"
#include "host.h"
#include "map_fit.h"
#include "map_legend.h"
#include "panel.h"
#include "units.h"
#include "views.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>

#include <cmath>
#include <cstdlib>

namespace inspect {
namespace {

class MapAids : public QObject {
  public:
    MapAids(Hub& hub, QCustomPlot* plot) : QObject(&hub), hub_(hub), plot_(plot) {
        setObjectName("mapAids");
        const int panel = hub.panel();
        char title[RT_TYPEFACE_MAX] = "";
        if (GetCtrlAttribute(panel, PANEL_GRAPH, ATTR_LABEL_TEXT, title) >= 0)
            other_title_ = QString::fromUtf8(title);

        legend_ = new MapLegend(plot_);
        legend_->setLayer(views_layer(panel, plot_));

        fit_ = new QPushButton(tr("Fit bubbles"));
        fit_->setObjectName("fitBubblesButton");
        fit_->setToolTip(tr("Set the bubble scale so that the largest bubble the map draws spans one step "
                            "of its grid of quantum numbers"));
        fit_->setEnabled(false);
        if (!host::add_beside(panel, PANEL_SCALE, fit_))
            delete fit_;
        else
            connect(fit_, &QPushButton::clicked, this, [this] { fit(); });

        box_ = new QCheckBox(tr("Legend"));
        box_->setObjectName("mapLegendCheck");
        box_->setChecked(true);
        // As wide as its text, so that a click beside it does not toggle it.
        box_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        box_->setToolTip(tr("What the map's colours and sizes mean, in the corner of the map"));
        if (!host::add_row_below(panel, PANEL_NORMALIZE, QString(), box_))
            delete box_;
        else
            connect(box_, &QCheckBox::toggled, this, [this] {
                follow_legend();
                plot_->replot(QCustomPlot::rpQueuedReplot);
            });

        // A scale typed (or just edited) is the user's own: no fit replaces it until another listing.
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(host::control_widget(panel, PANEL_SCALE)))
            connect(spin, &QDoubleSpinBox::editingFinished, this, [this] { pending_ = false; });
        connect(&hub, &Hub::refreshed, this, [this](bool listing) { refreshed(listing); });
    }

  private:
    double scale_now() const {
        double s = 0;
        GetCtrlVal(hub_.panel(), PANEL_SCALE, &s);
        return s;
    }

    bool map_drawn() const { return drawn.mode == mode_map && hub_.table() != nullptr; }

    void refreshed(bool listing) {
        retitle();
        // A newly opened listing gets its scale fitted when it is first drawn as a map, unless the user
        // has set a scale of their own by then; a reload keeps whatever scale there is.
        if (listing) {
            pending_ = hub_.other_file();
            scale_at_load_ = scale_now();
        }
        if (pending_ && scale_now() != scale_at_load_) pending_ = false;
        const bool fittable = map_drawn() && map_fit::largest_size(drawn.items) > 0;
        if (fit_) fit_->setEnabled(fittable);
        follow_legend();
        plot_->replot(QCustomPlot::rpQueuedReplot);
        if (pending_ && fittable) {
            pending_ = false;
            // The views have all followed this redraw (this one follows the hub last): the fit's redraw
            // comes to them as a redraw of its own.
            fit();
        }
    }

    void fit() {
        const int panel = hub_.panel();
        const auto* spin = qobject_cast<const QDoubleSpinBox*>(host::control_widget(panel, PANEL_SCALE));
        const double maximum = spin ? spin->maximum() : 1e12;
        // A new scale can bring in a bubble the old one made too large for the graph: fit again then.
        for (int round = 0; round < 3 && map_drawn(); ++round) {
            const double s = map_fit::fitted_scale(map_fit::grid_step(drawn.items),
                                                   map_fit::largest_size(drawn.items), maximum);
            if (s <= 0 || std::fabs(s - scale_now()) <= 1e-9 * s) return;
            SetCtrlVal(panel, PANEL_SCALE, s);
            host::commit_control(panel, PANEL_SCALE);
        }
    }

    void retitle() {
        const QString want = graph_title(drawn.mode, other_title_);
        char now[RT_TYPEFACE_MAX] = "";
        GetCtrlAttribute(hub_.panel(), PANEL_GRAPH, ATTR_LABEL_TEXT, now);
        if (want != QString::fromUtf8(now))
            SetCtrlAttribute(hub_.panel(), PANEL_GRAPH, ATTR_LABEL_TEXT, want.toUtf8().constData());
    }

    void follow_legend() {
        const FitTable* t = hub_.table();
        const bool shown = map_drawn() && (!box_ || box_->isChecked());
        MapLegend::Sizes sizes;
        bool wide = false;
        if (shown) {
            const int panel = hub_.panel();
            int normalise = 0;
            GetCtrlVal(panel, PANEL_NORMALIZE, &normalise);
            GetCtrlVal(panel, PANEL_FACTOR, &sizes.factor);
            sizes.normalised = normalise != 0;
            sizes.scale = scale; // as the map read it
            sizes.largest = map_fit::largest_size(drawn.items);
            const bool placed = position_places(*t, drawn.qn_a, dqn);
            const int* up = placed ? t->qn_run(drawn.qn_a) : nullptr;
            const int* low = placed ? t->qn_run(drawn.qn_a + dqn) : nullptr;
            for (const DrawnItem& it : drawn.items) {
                if (it.row < 0 || it.row >= t->rows) continue;
                (units::infrared(*t, it.row) ? sizes.infrared : sizes.microwave) = true;
                if (up && std::abs(static_cast<long long>(up[it.row]) - low[it.row]) >= 2) wide = true;
            }
        }
        legend_->set(shown, wide, sizes, &drawn.items);
    }

    Hub& hub_;
    QCustomPlot* plot_;
    MapLegend* legend_ = nullptr;
    QPushButton* fit_ = nullptr;
    QCheckBox* box_ = nullptr;
    QString other_title_ = QStringLiteral("Residuals");
    bool pending_ = false;
    double scale_at_load_ = 0;
};

} // namespace

QString graph_title(int mode, const QString& other) {
    switch (mode) {
    case mode_frequency:
        return QObject::tr("Residuals by measured frequency");
    case mode_qn_a:
        return QObject::tr("Residuals by quantum number A");
    case mode_qn_b:
        return QObject::tr("Residuals by quantum number B");
    case mode_map:
        return QObject::tr("Quantum-number map");
    default:
        return other;
    }
}

void attach_map_aids(Hub& hub) {
    if (QCustomPlot* plot = host::graph_plot(hub.panel(), PANEL_GRAPH)) new MapAids(hub, plot);
}

} // namespace inspect
