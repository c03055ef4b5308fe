// SPDX-License-Identifier: GPL-3.0-or-later
// The residual histogram over QCustomPlot: bars per bin, the normal curve, hover and click.
#include "histogram.h"
#include "in_sight.h"
#include "steer.h"

#include <QToolTip>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <cmath>

namespace inspect {
namespace {

// The most line numbers a bar's tooltip names.
constexpr std::size_t named_lines = 40;

// An edge computed as lo + k * width can miss zero by a rounding error, so anything below 1e-12 in
// size prints as 0. The hyphen becomes a true minus sign, in exponents too.
QString edge(double v) {
    return QString::number(std::fabs(v) < 1e-12 ? 0.0 : v, 'g', 6).replace('-', QChar(0x2212));
}

} // namespace

// The plot's items and the labels must exist before the closing refresh fills them. The
// connections are made before it as well, so no later change of the hub goes unseen.
HistogramView::HistogramView(Hub& hub, QWidget* parent)
    : QWidget(parent), hub_(hub), plot_(new QCustomPlot(this)), readout_(new QLabel(this)),
      influence_(new QLabel(this)) {
    setObjectName("histogramView");
    plot_->setObjectName("histogramPlot");
    readout_->setObjectName("histogramReadout");
    readout_->setWordWrap(true);
    influence_->setObjectName("influenceSum");
    influence_->setWordWrap(true);
    influence_->setToolTip(
        "An iteration has converged when its old and new RMS error read the same and its Marquardt parameter "
        "is 0. Then each used line's (EST.ERR. \u00f7 |uncertainty|)\u00b2 is its leverage, and they add up "
        "to "
        "the parameters the fit varied (a blend counted once).");
    plot_->setMinimumHeight(160);
    // Without tracking, Qt sends move events only while a button is held and hovering would show
    // nothing.
    plot_->setMouseTracking(true);

    bars_ = new QCPBars(plot_->xAxis, plot_->yAxis);
    bars_->setName("Observations");
    bars_->setPen(QPen(QColor(40, 60, 150)));
    bars_->setBrush(QColor(120, 150, 230, 170));
    // Created after bars_ on the same layer, so it is drawn over the ordinary bar of the same bin.
    selected_bar_ = new QCPBars(plot_->xAxis, plot_->yAxis);
    selected_bar_->setName("Selected line's bin");
    selected_bar_->setPen(QPen(QColor(200, 90, 0), 1.5));
    selected_bar_->setBrush(QColor(240, 140, 0, 150));
    curve_ = plot_->addGraph();
    curve_->setName("Normal, RMS error");
    curve_->setPen(QPen(QColor(200, 0, 0), 1.6));
    plot_->xAxis->setLabel("Residual \u00f7 |uncertainty|");
    plot_->yAxis->setLabel("Observations");
    plot_->legend->setVisible(true);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    plot_->legend->setFont(small);
    // Inset 0 is the legend, which QCustomPlot places there by default.
    plot_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(plot_, 1);
    layout->addWidget(readout_);
    layout->addWidget(influence_);

    connect(plot_, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) {
        const int k = bin_at(e->pos());
        if (k >= 0)
            QToolTip::showText(e->globalPosition().toPoint(), bin_text(k), plot_);
        else
            QToolTip::hideText();
    });
    connect(plot_, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) {
        if (e->button() != Qt::LeftButton) return;
        const int k = bin_at(e->pos());
        if (k < 0) return;
        const std::vector<int>& lines = hist_.lines[static_cast<std::size_t>(k)];
        // Clicking the same bar again steps through its lines.
        next_in_bin_ = k == last_bin_ ? next_in_bin_ + 1 : 0;
        // Remembered so that the next press can tell a repeat on the same bar from a first press
        // on another.
        last_bin_ = k;
        // next_in_bin_ keeps growing and wraps only here: in a bin of three lines the fourth click
        // has 3 % 3 = 0 and selects the first again.
        hub_.select_line(lines[static_cast<std::size_t>(next_in_bin_) % lines.size()]);
    });
    connect(&hub, &Hub::refreshed, this, [this] { refresh(); });
    connect(&hub, &Hub::selection_changed, this, [this] { show_selection(); });
    // A refresh skipped while out of sight is made up here; when nothing was skipped the callback
    // does nothing.
    new InSightWatch(this, [this] {
        if (stale_) bring_up_to_date();
    });
    refresh();
}

// Only the x position decides, so the whole column above a bar counts as the bar. Outside the plot
// area, outside the bins and over an empty bin it returns -1.
int HistogramView::bin_at(QPoint pos) const {
    current();
    if (hist_.counts.empty() || !plot_->axisRect()->rect().contains(pos)) return -1;
    const int k = hist_.bin_of(plot_->xAxis->pixelToCoord(pos.x()));
    return k >= 0 && hist_.counts[static_cast<std::size_t>(k)] > 0 ? k : -1;
}

// The middle of the bar, half way up: a bar of 8 is aimed at 4. The caller must pass a valid bin,
// as k is not checked.
QPoint HistogramView::pixel_of(int k) const {
    current();
    const double x = plot_->xAxis->coordToPixel(hist_.centre(k));
    const double y = plot_->yAxis->coordToPixel(hist_.counts[static_cast<std::size_t>(k)] / 2.0);
    return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

QString HistogramView::bin_text(int k) const {
    current();
    if (k < 0 || static_cast<std::size_t>(k) >= hist_.counts.size()) return {};
    const std::vector<int>& lines = hist_.lines[static_cast<std::size_t>(k)];
    // With lo at -3 and a width of 0.5, bin 2 runs from -2 to -1.5.
    const double lo = hist_.lo + k * hist_.width;
    QStringList names;
    for (std::size_t j = 0; j < lines.size() && j < named_lines; ++j) names << QString::number(lines[j]);
    QString text = QString("%1 to %2: %3 %4\nLine%5 %6")
                       .arg(edge(lo), edge(lo + hist_.width))
                       .arg(hist_.counts[static_cast<std::size_t>(k)])
                       .arg(hist_.counts[static_cast<std::size_t>(k)] == 1 ? "observation" : "observations")
                       .arg(lines.size() == 1 ? "" : "s", names.join(", "));
    // A bin of 45 lines names 40 and ends with "and 5 more".
    if (lines.size() > named_lines) text += QString(" and %1 more").arg(lines.size() - named_lines);
    return text + "\nClick to select them one by one";
}

void HistogramView::refresh() {
    // Out of sight (a tab behind another, or closed), it shows nothing: the figures wait for it.
    if (!in_sight(this)) {
        stale_ = true;
        return;
    }
    bring_up_to_date();
}

// The const queries call this first, so they answer from the present table even when the view was
// out of sight at the last refresh. The cast is there because doing the postponed work changes the
// members.
const HistogramView& HistogramView::current() const {
    if (stale_) const_cast<HistogramView*>(this)->bring_up_to_date();
    return *this;
}

void HistogramView::bring_up_to_date() {
    // Must be cleared before show_selection at the end, which returns at once while the view is
    // stale.
    stale_ = false;
    const FitTable* t = hub_.table();
    // The hub's iteration number is one above the index used here: iteration 1 is entry 0.
    const IterationInfo* it = store_iteration(hub_.iteration() - 1);
    // The load is compared as well as the pointer, since a new listing could have its table at the
    // same address. If both match, the bins are kept and so is the place in a bar being stepped
    // through.
    if (t != table_ || hub_.listing_load() != load_) {
        table_ = t;
        load_ = hub_.listing_load();
        hist_ = t ? ratio_histogram(*t) : RatioHistogram{};
        // No bin has this number, so the next click starts at the first line of its bar.
        last_bin_ = -1;
    }
    // The table's residuals are those the iteration's old RMS error was computed from.
    sigma_ = it && it->old_rms_error ? *it->old_rms_error : NAN;

    QVector<double> keys, values;
    for (std::size_t k = 0; k < hist_.counts.size(); ++k) {
        keys << hist_.centre(static_cast<int>(k));
        values << hist_.counts[k];
    }
    bars_->setWidth(hist_.width);
    // The last argument tells QCustomPlot the keys are already sorted, which holds because the
    // centres rise with k.
    bars_->setData(keys, values, true);
    selected_bar_->setWidth(hist_.width);

    // Without bins the axis falls back to -3 to 3.
    const double lo = hist_.counts.empty() ? -3 : hist_.lo;
    const double hi =
        hist_.counts.empty() ? 3 : hist_.lo + hist_.width * static_cast<double>(hist_.counts.size());
    QVector<double> cx, cy;
    if (std::isfinite(sigma_) && sigma_ > 0 && hist_.observations > 0) {
        // The curve reaches at least four RMS errors to either side, or the outer bins if they lie
        // further: 1.2 gives at least -4.8 to 4.8.
        const double a = std::min(lo, -4 * sigma_), b = std::max(hi, 4 * sigma_);
        for (int s = 0; s <= 400; ++s) {
            const double x = a + (b - a) * s / 400;
            cx << x;
            // Scaled by the observations and the bin width, so the curve can be compared with the
            // bar heights.
            cy << normal_count(x, sigma_, hist_.observations, hist_.width);
        }
    }
    // When there is no usable RMS error both vectors are empty, which removes the curve of an
    // earlier iteration.
    curve_->setData(cx, cy, true);
    // Starting at 1 keeps the y range from collapsing when there are no bars and no curve.
    double top = 1;
    for (double v : values) top = std::max(top, v);
    for (double v : cy) top = std::max(top, v);
    plot_->xAxis->setRange(lo - hist_.width, hi + hist_.width);
    plot_->yAxis->setRange(0, top * 1.12);

    if (!t)
        readout_->setText("No table to show.");
    else if (hist_.observations == 0)
        readout_->setText(QString("Iteration %1: no used line has an uncertainty.").arg(hub_.iteration()));
    else
        readout_->setText(
            QString(
                "Iteration %1: %2 observations the fit used (a blend once), bins of %3; the curve is the "
                "normal distribution for the RMS error %4. Hover a bar to name its lines, click to select "
                "them.")
                .arg(hub_.iteration())
                .arg(hist_.observations)
                .arg(edge(hist_.width), std::isfinite(sigma_) ? QString::number(sigma_, 'g', 6) : "\u2013"));
    influence_->setText(t ? QString::fromStdString(influence_statement(influence_sum(*t, it))) : QString());
    // Comes last because it looks up the bin in the new histogram and queues the one replot that
    // shows everything set above.
    show_selection();
}

void HistogramView::show_selection() {
    if (stale_) return; // bring_up_to_date shows it
    const FitTable* t = hub_.table();
    const int row = hub_.selected_row();
    QVector<double> keys, values;
    // An excluded line gets no highlight.
    if (t && row >= 0 && row < t->rows && !row_excluded(*t, row)) {
        const int k = hist_.bin_of(row_ratio(*t, row));
        if (k >= 0) keys << hist_.centre(k), values << hist_.counts[static_cast<std::size_t>(k)];
    }
    // Empty vectors clear the highlight of the previous selection, and its legend entry goes with
    // it.
    selected_bar_->setData(keys, values, true);
    if (keys.isEmpty())
        selected_bar_->removeFromLegend();
    else
        selected_bar_->addToLegend();
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

QWidget* attach_histogram(Hub& hub) {
    return new HistogramView(hub);
}

} // namespace inspect
