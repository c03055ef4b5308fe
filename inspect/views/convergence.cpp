// SPDX-License-Identifier: GPL-3.0-or-later
// The convergence plot over QCustomPlot and its read-out of the selected iteration.
#include "convergence.h"

#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

#include "fit_figures.h"

namespace inspect {

namespace {

QCPGraph* line_graph(QCustomPlot* plot, const QString& name, const QColor& colour,
                     QCPScatterStyle::ScatterShape shape, Qt::PenStyle style = Qt::SolidLine) {
    QCPGraph* g = plot->addGraph(plot->xAxis, plot->yAxis);
    g->setName(name);
    QPen pen(colour, 1.6);
    pen.setStyle(style);
    g->setPen(pen);
    g->setScatterStyle(QCPScatterStyle(shape, colour, Qt::white, 7));
    return g;
}

// An absent figure reads as an en dash, which keeps it apart from a figure that is really 0.
QString figure(const std::optional<double>& v) {
    return v ? QString::number(*v, 'g', 6) : QString("\u2013");
}

} // namespace

ConvergenceView::ConvergenceView(QWidget* parent)
    : QWidget(parent), plot_(new QCustomPlot(this)), readout_(new QLabel(this)) {
    setObjectName("convergenceView");
    plot_->setObjectName("convergencePlot");
    readout_->setObjectName("convergenceReadout");
    readout_->setWordWrap(true);
    // Low enough that the views and the graph share the height of a small or scaled screen.
    plot_->setMinimumHeight(110);
    plot_->setToolTip("Click an iteration to show it");

    // The bars use the right-hand axis, so a count of rejected lines in the hundreds does not
    // flatten the RMS curves on the left one. Their width is in iterations: half of one.
    rejected_ = new QCPBars(plot_->xAxis, plot_->yAxis2);
    rejected_->setName("Lines rejected");
    rejected_->setWidth(0.5);
    rejected_->setPen(QPen(QColor(150, 150, 150)));
    rejected_->setBrush(QColor(210, 210, 210, 160));
    old_rms_ =
        line_graph(plot_, "Old RMS error", QColor(110, 110, 200), QCPScatterStyle::ssCircle, Qt::DashLine);
    new_rms_ = line_graph(plot_, "New RMS error", QColor(20, 20, 150), QCPScatterStyle::ssDisc);
    mw_rms_ = line_graph(plot_, "MW RMS (MHz)", QColor(0, 140, 70), QCPScatterStyle::ssSquare);
    diverging_ = plot_->addGraph(plot_->xAxis, plot_->yAxis);
    diverging_->setName("Diverging");
    diverging_->setLineStyle(QCPGraph::lsNone);
    diverging_->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCross, QPen(QColor(220, 0, 0), 2.5), Qt::NoBrush, 13));

    mark_ = new QCPItemStraightLine(plot_);
    mark_->setPen(QPen(QColor(230, 120, 0), 2, Qt::DashLine));
    mark_->setVisible(false);
    // Vertical whatever the y axis shows: x in iterations, y across the axis rectangle.
    for (QCPItemPosition* p : {mark_->point1, mark_->point2}) {
        // Both points take their types here once; select() then gives them the iteration as x and
        // 0 and 1 as y, the top and bottom of the axis rectangle, so changes of the y range or
        // scale never move the mark.
        p->setTypeX(QCPItemPosition::ptPlotCoords);
        p->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }

    plot_->xAxis->setLabel("Iteration");
    plot_->yAxis->setLabel("RMS");
    plot_->yAxis2->setLabel("Rejected");
    plot_->yAxis2->setVisible(true);
    QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
    ticker->setTickStep(1);
    // Steps of 1, or whole multiples of it when labels get crowded, keep the ticks on whole
    // iterations; the rejected axis below gets the same strategy because it counts lines.
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    plot_->xAxis->setTicker(ticker);
    plot_->yAxis2->setTicker(QSharedPointer<QCPAxisTickerFixed>(new QCPAxisTickerFixed));
    qSharedPointerCast<QCPAxisTickerFixed>(plot_->yAxis2->ticker())
        ->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    plot_->legend->setVisible(true);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    plot_->legend->setFont(small);
    plot_->legend->setBrush(Qt::NoBrush);
    plot_->legend->setBorderPen(Qt::NoPen);
    // Below the axes, in rows of two, so that it covers no point of a small plot and keeps it narrow.
    plot_->axisRect()->insetLayout()->take(plot_->legend);
    plot_->plotLayout()->addElement(1, 0, plot_->legend);
    // A stretch factor near zero leaves the legend row about its least height and gives the rest
    // to the axes.
    plot_->plotLayout()->setRowStretchFactor(1, 0.001);
    plot_->legend->setFillOrder(QCPLegend::foColumnsFirst);
    plot_->legend->setWrap(2);
    plot_->legend->setMargins(QMargins(4, 0, 4, 2));
    plot_->legend->setRowSpacing(0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(plot_, 1);
    layout->addWidget(readout_);

    connect(plot_, &QCustomPlot::mousePress, this, [this](QMouseEvent* event) {
        if (event->button() != Qt::LeftButton) return;
        // A click only reports the iteration through picked; the mark stays where it is until
        // select() or set_iterations() is called. 0 means that the click hit no iteration.
        const int k = iteration_at(event->pos());
        if (k > 0 && picked) picked(k);
    });
    // An empty call gives the axes, legend and read-out their state without data. It must stay
    // last, since it uses the graphs, bars, mark and label made above.
    set_iterations({}, 0);
}

// Replaces everything the plot shows. The order matters: the scale is settled first because it
// decides which figures can be drawn and how the range is padded, and select() comes last because
// it checks the selection against the new iterations and queues the redraw.
void ConvergenceView::set_iterations(std::span<const IterationInfo> its, int selected) {
    its_.clear();
    its_.reserve(its.size());
    for (const IterationInfo& it : its) {
        IterationInfo figures = it;
        // The view needs only the figures, so its own copies drop the parameter lists; the
        // caller's iterations stay untouched.
        figures.params.clear();
        its_.push_back(std::move(figures));
    }

    std::vector<double> all;
    for (const IterationInfo& it : its_)
        for (const auto& v : {it.old_rms_error, it.new_rms_error, it.mw_rms})
            if (v) all.push_back(*v);
    // One decision for the three RMS series together, since they share the y axis. Scale type,
    // ticker and number format change as a set in both branches, because the next listing may need
    // the other scale.
    const bool log = wants_log_scale(all);
    QCPAxis* y = plot_->yAxis;
    if (log) {
        y->setScaleType(QCPAxis::stLogarithmic);
        y->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
        y->setNumberFormat("eb");
        y->setNumberPrecision(0);
    } else {
        y->setScaleType(QCPAxis::stLinear);
        y->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
        y->setNumberFormat("gb");
        y->setNumberPrecision(6);
    }

    // A log axis cannot place 0 or less: such a figure is left out of the line.
    const auto fill = [&](QCPGraph* g, std::optional<double> IterationInfo::*field) {
        QVector<double> keys, values;
        for (std::size_t b = 0; b < its_.size(); ++b) {
            const auto& v = its_[b].*field;
            if (!v || !std::isfinite(*v) || (log && *v <= 0)) continue;
            // Iterations count from 1 on the axis and from 0 in the vector. A skipped figure
            // leaves no point, but later ones keep their number. The keys rise, which is what the
            // true passed to setData promises.
            keys << static_cast<double>(b + 1);
            values << *v;
        }
        g->setData(keys, values, true);
    };
    fill(old_rms_, &IterationInfo::old_rms_error);
    fill(new_rms_, &IterationInfo::new_rms_error);
    fill(mw_rms_, &IterationInfo::mw_rms);

    QVector<double> dk, dv, rk, rv;
    int most_rejected = 0;
    for (std::size_t b = 0; b < its_.size(); ++b) {
        const IterationInfo& it = its_[b];
        const double k = static_cast<double>(b + 1);
        // Only counts above zero become bars, so an empty rk also tells that the legend needs no
        // entry for them.
        if (it.rejected > 0) rk << k, rv << it.rejected, most_rejected = std::max(most_rejected, it.rejected);
        if (it.diverging <= 0) continue;
        // The cross sits on the fit's own figure where there is one to sit on.
        for (const auto& v : {it.new_rms_error, it.old_rms_error, it.mw_rms})
            if (v && std::isfinite(*v) && (!log || *v > 0)) {
                dk << k, dv << *v;
                break;
            }
    }
    diverging_->setData(dk, dv, true);
    rejected_->setData(rk, rv, true);
    // Added first and then removed if there is nothing to show, so the entry is right whatever the
    // previous listing left; adding an entry already there does nothing.
    diverging_->addToLegend();
    if (dk.isEmpty()) diverging_->removeFromLegend();
    rejected_->addToLegend();
    if (rk.isEmpty()) rejected_->removeFromLegend();

    const int n = static_cast<int>(its_.size());
    // Half an iteration of room at each end: five iterations give 0.5 to 5.5. With none, the range
    // is still one wide.
    plot_->xAxis->setRange(0.5, std::max(n, 1) + 0.5);
    plot_->yAxis2->setRange(0, std::max(1, most_rejected) * 1.15);
    bool found = false;
    QCPRange range;
    for (QCPGraph* g : {old_rms_, new_rms_, mw_rms_}) {
        bool ok = false;
        const QCPRange r = g->getValueRange(ok, log ? QCP::sdPositive : QCP::sdBoth);
        if (!ok) continue;
        if (!found)
            range = r;
        else
            range.expand(r);
        found = true;
    }
    if (!found) range = log ? QCPRange(0.1, 10) : QCPRange(0, 1);
    if (log)
        range = QCPRange(range.lower / 2, range.upper * 3);
    else {
        // Pads by 8 % of the span and keeps 0 in view: 0.8 to 1.2 gives a margin of 0.032 and a
        // range of 0 to 1.232. Equal values have no span, so a lone 2 takes the margin 1 and shows
        // 0 to 3.
        const double m = range.size() > 0 ? range.size() * 0.08 : std::max(std::fabs(range.upper) * 0.1, 1.0);
        range = QCPRange(std::min(0.0, range.lower - m), range.upper + m);
    }
    y->setRange(range);
    select(selected);
}

void ConvergenceView::select(int selected) {
    const int n = static_cast<int>(its_.size());
    // Numbers outside 1 to n become 0, which stands for no selection: the mark is hidden and the
    // read-out gives the count instead.
    selected_ = selected >= 1 && selected <= n ? selected : 0;
    mark_->setVisible(selected_ > 0);
    if (selected_ > 0) {
        mark_->point1->setCoords(selected_, 0);
        mark_->point2->setCoords(selected_, 1);
    }
    update_readout();
    // A queued replot lets several changes made in one pass of the event loop end in a single
    // drawing.
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void ConvergenceView::update_readout() {
    if (its_.empty()) {
        readout_->setText("No iterations read.");
        return;
    }
    if (selected_ == 0) {
        readout_->setText(QString("%1 iterations. Click one to show it.").arg(its_.size()));
        return;
    }
    const IterationInfo& it = its_[static_cast<std::size_t>(selected_ - 1)];
    QString text = QString("Iteration %1: RMS error %2 \u2192 %3, microwave RMS %4 MHz, %5 %6 rejected")
                       .arg(selected_)
                       .arg(figure(it.old_rms_error), figure(it.new_rms_error), figure(it.mw_rms))
                       .arg(it.rejected)
                       .arg(it.rejected == 1 ? "line" : "lines");
    if (it.diverging > 0) text += QString(", diverging (parameters restored %1\u00d7)").arg(it.diverging);
    readout_->setText(text);
}

bool ConvergenceView::log_scale() const {
    return plot_->yAxis->scaleType() == QCPAxis::stLogarithmic;
}

int ConvergenceView::iteration_at(QPoint pos) const {
    const int n = static_cast<int>(its_.size());
    // Clicks on the legend or the axis labels lie outside the axis rectangle and pick nothing.
    if (n == 0 || !plot_->axisRect()->rect().contains(pos)) return 0;
    const double x = plot_->xAxis->pixelToCoord(pos.x());
    // Each iteration owns the half step on both sides of it: with five, 2.4 picks 2, while 0.4
    // rounds to 0 and 5.5 to 6, which the range check turns into none.
    const int k = static_cast<int>(std::lround(x));
    return k >= 1 && k <= n && std::fabs(x - k) <= 0.5 ? k : 0;
}

// The way back from iteration_at: a point at mid-height of the axis rectangle, in the column of
// iteration k. It does not check k against the iterations held.
QPoint ConvergenceView::pixel_of(int k) const {
    const QRect r = plot_->axisRect()->rect();
    return {static_cast<int>(std::lround(plot_->xAxis->coordToPixel(k))), r.center().y()};
}

} // namespace inspect
