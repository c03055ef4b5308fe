// SPDX-License-Identifier: GPL-3.0-or-later
// The fit views beside the graph, compare mode, and the grey residuals of the reference iteration.
#include "fit_views.h"
#include "views.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "display.h"
#include "host.h"
#include "lines_order.h"
#include "panel.h"
#include "units.h"

namespace inspect {
namespace {

FitViews* the_views = nullptr;

const char* const reference_layer = "reference";

} // namespace

FitViews::FitViews(Hub& hub)
    : QObject(&hub), hub_(hub), params_(new ParamsView), convergence_(new ConvergenceView),
      correlations_(new CorrelationView), compare_(new QCheckBox("Compare with iteration")),
      reference_(new QSpinBox), note_(new QLabel), graph_(host::graph_plot(hub.panel(), PANEL_GRAPH)) {
    compare_->setObjectName("compareCheck");
    compare_->setToolTip("Draw this iteration's residuals in blue under the graph's, and show how each "
                         "line and parameter moved between the two iterations");
    reference_->setObjectName("compareSpin");
    reference_->setRange(1, 1);
    reference_->setKeyboardTracking(false);
    reference_->setToolTip("The reference iteration to compare the shown iteration with");
    reference_->setEnabled(false);
    note_->setObjectName("compareNote");
    note_->setWordWrap(true);
    note_->setVisible(false);
    QFont small = note_->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    note_->setFont(small);

    const int panel = hub.panel();
    auto* row = new QWidget;
    auto* row_layout = new QVBoxLayout(row);
    row_layout->setContentsMargins(0, 0, 0, 0);
    auto* line = new QHBoxLayout;
    line->addWidget(compare_);
    line->addWidget(reference_);
    line->addStretch(1);
    row_layout->addLayout(line);
    row_layout->addWidget(note_);
    if (!host::add_row_below(panel, PANEL_ITERATION, QString(), row)) delete row;

    if (graph_ && !graph_->layer(reference_layer))
        graph_->addLayer(reference_layer, graph_->layer("main"), QCustomPlot::limBelow);
    if (graph_) {
        // The legend names the reference plot alone; the redraw's plots are what the axes say.
        graph_->setAutoAddPlottableToLegend(false);
        graph_->legend->clearItems();
        graph_->legend->setLayer(reference_layer);
        graph_->legend->setVisible(false);
    }
    host::add_view_layer(panel, PANEL_GRAPH, reference_layer);

    convergence_->picked = [panel](int k) {
        // Exactly what typing k into the Iteration control and pressing Enter does.
        SetCtrlVal(panel, PANEL_ITERATION, k);
        host::commit_control(panel, PANEL_ITERATION);
    };
    // The controls set the comparison and show what it holds; the views follow it.
    Comparison& comparison = hub.comparison();
    connect(compare_, &QCheckBox::toggled, &comparison, &Comparison::set_on);
    connect(reference_, &QSpinBox::valueChanged, &comparison, &Comparison::set_reference);
    connect(&comparison, &Comparison::changed, this, [this] { update_compare(); });
    connect(&hub, &Hub::refreshed, this, [this](bool listing_changed) { refresh(listing_changed); });
    refresh(true);
}

std::span<const IterationInfo> FitViews::store_iterations() {
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(nblocks, 0)), iterations.size());
    return std::span<const IterationInfo>(iterations).first(n);
}

void FitViews::refresh(bool listing_changed) {
    if (listing_changed) {
        const std::span<const IterationInfo> its = store_iterations();
        convergence_->set_iterations(its, iteration());
        correlations_->set_matrix(::correlations, matrix_params(its), ::nparams);
    }
    update_compare();
}

void FitViews::update_compare() {
    const Comparison& comparison = hub_.comparison();
    {
        QSignalBlocker block_box(compare_), block_spin(reference_);
        compare_->setChecked(comparison.on());
        reference_->setEnabled(comparison.on());
        reference_->setRange(1, comparison.reference_max());
        reference_->setValue(comparison.reference());
    }
    const int it = iteration();
    const bool on = comparing();
    // A redraw that changes neither the iteration nor the reference (another plot mode, a zoom)
    // leaves the parameters as they are, with the user's selection and scroll position.
    // Another listing's parameters are paired by code in the comparison view; here, this listing's.
    const bool iterations_compared = on && !comparison.other();
    const Shown shown_now{hub_.listing_load(), it, reference(), iterations_compared};
    if (!(shown_now == params_shown_)) {
        params_->show_iteration(store_iterations(), it, reference(), iterations_compared);
        params_shown_ = shown_now;
    }
    convergence_->select(it);

    const FitTable* cur = on ? hub_.table() : nullptr;
    const FitTable* ref = comparison.reference_table();
    const RowMatch& match = comparison.row_match();
    QString note;
    if (on && comparison.other()) {
        const QString other = QString::fromStdString(comparison.reference_name());
        if (comparison.other_is_itself())
            note =
                QString("%1 is the listing shown: it is compared with itself, and every difference is zero.")
                    .arg(other);
        else if (!ref)
            note = QString("%1 holds no line table to compare with.").arg(other);
        else if (cur)
            note = QString("Iteration %1 compared with %2: lines matched by quantum numbers and measured "
                           "frequency (%3 of %4 rows found).")
                       .arg(it)
                       .arg(other)
                       .arg(match.matched)
                       .arg(cur->rows);
    } else if (on) {
        // The lines table shows the drawn iteration (the hub's); the differences are that table's.
        if (reference() == it)
            note = QString("Iteration %1 is compared with itself: every difference is zero. Choose another "
                           "iteration to compare with.")
                       .arg(it);
        else if (!ref)
            note = QString("Iteration %1 holds no line table to compare with.").arg(reference());
        else if (cur && match.same_lines)
            note = QString("Same lines in iterations %1 and %2: matched by line number.")
                       .arg(it)
                       .arg(reference());
        else if (cur)
            note = QString("Iterations %1 and %2 hold different lines: matched by quantum numbers and "
                           "measured frequency (%3 of %4 rows found).")
                       .arg(it)
                       .arg(reference())
                       .arg(match.matched)
                       .arg(cur->rows);
    }
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
    draw_reference();
    update_lines_columns();
}

void FitViews::update_lines_columns() {
    const Comparison& comparison = hub_.comparison();
    ColumnsFor now{comparison.matched(), comparison.matched_reference(), comparison.matched_load(),
                   reference()};
    if (!now.cur) now = {};
    // Setting the columns resets the table (its order, scroll position and selection): only when they
    // would show something else. Their values are read from the match when shown, so they stay current.
    if (now == columns_for_) return;
    columns_for_ = now;
    if (!now.cur) {
        hub_.lines_columns().set(this, {});
        return;
    }
    const QString ref = QString::fromStdString(comparison.reference_name());
    // The comparison is the hub's, which outlives the lines table's columns it feeds.
    const auto delta = [c = &comparison](int line, bool normalised) {
        const int j = c->reference_row(line);
        const FitTable* r = c->matched_reference();
        if (j < 0 || !r) return std::numeric_limits<double>::quiet_NaN();
        const FitTable& cur = *c->matched();
        if (!normalised) return cur.res[static_cast<std::size_t>(line)] - r->res[static_cast<std::size_t>(j)];
        return normalised_residual(cur, line) - normalised_residual(*r, j);
    };
    std::vector<ExtraLineColumn> columns;
    // A residual's unit, as the lines table's headers name it.
    const QString unit = QString::fromUtf8(units::of_header(units::count(now.cur)));
    columns.push_back({QStringLiteral("\u0394 residual (%1)").arg(unit),
                       QString("This iteration's residual minus %1's, for the same line; sorts by "
                               "its size, sign ignored")
                           .arg(ref),
                       [delta](int line) { return delta(line, false); }, -1});
    columns.push_back({"\u0394 (residual \u00f7 unc.)",
                       QString("Residual \u00f7 uncertainty here minus in %1, for the same line; "
                               "sorts by its size, sign ignored")
                           .arg(ref),
                       [delta](int line) { return delta(line, true); }, 2});
    hub_.lines_columns().set(this, std::move(columns));
}

void FitViews::draw_reference() {
    if (!graph_) return;
    const FitTable* ref = hub_.comparison().reference_table();
    // Once per redraw and reference: the views follow the refresh and the comparison's change after it.
    const DrawnFor now{drawn.redraws, hub_.listing_load(), ref, reference()};
    if (now == overlay_for_ && (overlay_ || !ref)) return;
    overlay_for_ = now;
    if (overlay_) graph_->removeGraph(overlay_);
    overlay_ = nullptr;
    QRectF span;
    bool spanned = false;
    const int mode = drawn.mode;
    if (ref && is_marker_mode(mode) && hub_.table() && !drawn.items.empty()) {
        const int p = mode == mode_qn_a ? drawn.qn_a : drawn.qn_b;
        const bool by_qn = mode != mode_frequency;
        // The reference is placed by the same rule as the redraw's own markers, or not at all.
        if (!by_qn || position_places(*ref, p, dqn)) {
            QVector<QCPGraphData> data;
            data.reserve(ref->rows);
            const int* qn = by_qn ? ref->qn_run(p) : nullptr;
            for (int i = 0; i < ref->rows; ++i) {
                const double x = by_qn ? qn[i] : ref->mfs[static_cast<std::size_t>(i)];
                const double y = ref->res[static_cast<std::size_t>(i)];
                if (std::isnan(x)) continue;
                data.append(QCPGraphData(x, y));
                if (!std::isfinite(x) || !std::isfinite(y)) continue;
                // By its corners: a rectangle's union leaves out one without area.
                const QPointF p(x, y);
                span = spanned ? QRectF(QPointF(std::min(span.left(), x), std::min(span.top(), y)),
                                        QPointF(std::max(span.right(), x), std::max(span.bottom(), y)))
                               : QRectF(p, p);
                spanned = true;
            }
            overlay_ = graph_->addGraph(graph_->xAxis, graph_->yAxis);
            overlay_->setName(hub_.comparison().other()
                                  ? QString("%1 (reference)")
                                        .arg(QString::fromStdString(hub_.comparison().reference_name()))
                                  : QString("Iteration %1 (reference)").arg(reference()));
            overlay_->setLayer(reference_layer);
            overlay_->setLineStyle(QCPGraph::lsNone);
            // Blue circles under the redraw's red squares: told apart at a glance, also in grey print.
            const QColor blue(30, 100, 220);
            overlay_->setPen(QPen(blue));
            overlay_->setScatterStyle(
                QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(blue, 1.5), Qt::NoBrush, 7));
            overlay_->setSelectable(QCP::stNone);
            overlay_->data()->set(data);
            overlay_->addToLegend();
            for (int i = 0; i < graph_->legend->itemCount(); ++i)
                graph_->legend->item(i)->setLayer(reference_layer);
        }
    }
    graph_->legend->setVisible(overlay_ != nullptr);
    set_reference_extent(spanned ? &span : nullptr);
    graph_->replot(QCustomPlot::rpQueuedReplot);
}

void FitViews::set_reference_extent(const QRectF* span) {
    // The reference's points count in autoscale; the range controls then say what the axes show, as
    // after a redraw that autoscales.
    const int h = hub_.panel();
    host::setAutoscaleExtent(h, PANEL_GRAPH, reference_layer, span);
    int mode = VAL_MANUAL;
    double lo = 0, hi = 0;
    GetAxisScalingMode(h, PANEL_GRAPH, VAL_XAXIS, &mode, &lo, &hi);
    if (mode == VAL_AUTOSCALE) copy_autoscaled_ranges(h);
}

FitViews* fit_views() {
    return the_views;
}

void attach_fit_views(Hub& hub) {
    if (the_views) return;
    the_views = new FitViews(hub);
    QObject::connect(the_views, &QObject::destroyed, [] { the_views = nullptr; });
}

} // namespace inspect
