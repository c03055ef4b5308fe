// SPDX-License-Identifier: GPL-3.0-or-later
// The graph as a user expects it today: name the line under the mouse, select by clicking, zoom and
// pan with the mouse, and see which lines the fit left out.
#include "views.h"

#include "display.h"
#include "host.h"
#include "lines_order.h"
#include "marks.h"
#include "panel.h"
#include "point_index.h"
#include "units.h"

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QSpinBox>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace inspect {
namespace {

// Turns mouse and key events on the plot into picking, panning, zooming and tooltips, and draws
// marks over the points. A refresh rebuilds the point index and the row-to-item table from the
// drawn items; hovers and clicks then look up that index, and a click only tells the hub, whose
// signal comes back to move the mark. Pan, wheel and rectangle zoom all end in one function that
// writes the new ranges to the panel controls and has the panel apply them. A press starts a small
// drag state that moves and the release carry on.
constexpr int pick_pixels = 6; // half the side of the box a click or hover picks from
constexpr double wheel_step = 0.85;

QString number(double v) {
    return QString::fromStdString(exact_number(v));
}

class GraphTools : public QObject {
  public:
    // The hub is the QObject parent and so deletes this object.
    GraphTools(Hub& hub, QCustomPlot* plot);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refreshed();
    void selectionChanged(int row);
    std::vector<int> hitsAt(QPointF pixel) const;
    QString describe(const std::vector<int>& hits) const;
    void click(QPointF pixel);
    void setRanges(QCPRange x, QCPRange y);
    void restoreAutoscale();
    void wheel(QWheelEvent* e);
    bool inPlotArea(QPointF p) const { return plot_->axisRect()->rect().contains(p.toPoint()); }

    Hub& hub_;
    QCustomPlot* plot_;
    // Given the drawn items, the excluded ones and the selected one by set(); changing any of
    // these needs a replot to be seen.
    MarksLayer* marks_;
    QSpinBox* excludedOut_;
    QCheckBox* markBox_;
    QRubberBand* band_;
    PointIndex index_;
    // For each table row the index of its drawn item, or -1 when the row is not drawn.
    std::vector<int> itemOfRow_;

    // A left press starts as maybe_pan and becomes pan once it has moved the platform's drag
    // distance; if it never does, the release is a click. The band state is entered at the press
    // itself.
    enum class Drag { none, maybe_pan, pan, band } drag_ = Drag::none;
    QPoint pressPos_;
    // The axis ranges at the press. A pan works from these rather than from the current ranges, so
    // rounding does not build up from one move to the next.
    QCPRange pressX_, pressY_;
};

GraphTools::GraphTools(Hub& hub, QCustomPlot* plot) : QObject(&hub), hub_(hub), plot_(plot) {
    // The layer may already exist, so it is added only when missing; it lies above main so that
    // the marks are not hidden by the points.
    if (!plot_->layer("inspect")) plot_->addLayer("inspect", plot_->layer("main"), QCustomPlot::limAbove);
    marks_ = new MarksLayer(plot_->xAxis, plot_->yAxis);
    marks_->setLayer("inspect");
    host::addViewLayer(hub.panel(), PANEL_GRAPH, "inspect");
    band_ = new QRubberBand(QRubberBand::Rectangle, plot_);
    plot_->setFocusPolicy(Qt::StrongFocus);
    plot_->installEventFilter(this);

    excludedOut_ = new QSpinBox;
    excludedOut_->setObjectName("excludedOut");
    // A spin box stops at 99 by default, which would clip a larger count.
    excludedOut_->setRange(0, std::numeric_limits<int>::max());
    excludedOut_->setReadOnly(true);
    excludedOut_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    excludedOut_->setFocusPolicy(Qt::ClickFocus);
    excludedOut_->setToolTip("Lines of this iteration's table that the fit left out (NEXT LINE NOT USED "
                             "IN FIT; every row of a rejected blend); they are drawn like the others");
    markBox_ = new QCheckBox("Mark lines not used in the fit");
    markBox_->setObjectName("markExcludedCheck");
    markBox_->setChecked(true);
    markBox_->setToolTip("A grey cross over the marker, a dashed ring round the bubble, of every line "
                         "the fit left out");
    host::addRowBelow(hub.panel(), PANEL_NROWS, QString(), markBox_);
    host::addRowBelow(hub.panel(), PANEL_NROWS, "Not used in fit:", excludedOut_);
    // The toggle only changes what the marks layer draws; the excluded list and the count stay as
    // they are.
    connect(markBox_, &QCheckBox::toggled, this, [this](bool on) {
        marks_->setExcludedShown(on);
        plot_->replot(QCustomPlot::rpQueuedReplot);
    });

    connect(&hub, &Hub::refreshed, this, [this](bool) { refreshed(); });
    connect(&hub, &Hub::selectionChanged, this, [this](int row) { selectionChanged(row); });
}

void GraphTools::refreshed() {
    const FitTable* t = hub_.table();
    const bool pickable = is_marker_mode(drawn.mode) || drawn.mode == mode_map;
    // In other modes the index gets an empty span, so hits are empty there: hovering shows the
    // general help and a click clears the selection.
    index_.build(pickable ? std::span<const DrawnItem>(drawn.items) : std::span<const DrawnItem>());
    itemOfRow_.assign(t ? static_cast<std::size_t>(t->rows) : 0, -1);
    std::vector<int> excluded;
    int count = 0;
    if (t) {
        // Counted over the table's rows, not the drawn items, so an excluded line that is not
        // drawn still counts although it gets no mark.
        for (int i = 0; i < t->rows; ++i) count += row_excluded(*t, i) ? 1 : 0;
        for (std::size_t k = 0; k < drawn.items.size(); ++k) {
            const int row = drawn.items[k].row;
            if (row < 0 || row >= t->rows) continue;
            // If several items belong to one row, the last one drawn stands for it.
            itemOfRow_[static_cast<std::size_t>(row)] = static_cast<int>(k);
            if (row_excluded(*t, row)) excluded.push_back(static_cast<int>(k));
        }
    }
    excludedOut_->setValue(count);
    const int sel = hub_.selectedRow();
    // The selection may refer to a row that is not in this table or not drawn; both give -1, no
    // selected item.
    marks_->set(&drawn.items, std::move(excluded),
                sel >= 0 && static_cast<std::size_t>(sel) < itemOfRow_.size() ? itemOfRow_[sel] : -1);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void GraphTools::selectionChanged(int row) {
    const int item = row >= 0 && static_cast<std::size_t>(row) < itemOfRow_.size() ? itemOfRow_[row] : -1;
    // Only the selected item changes, so the excluded list of the last refresh is handed back
    // unchanged.
    marks_->set(&drawn.items, marks_->excluded(), item);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

// Returns the indices into drawn.items within the pick box, empty when the pointer is outside the
// axis rectangle. The first is the one the tooltip describes and a fresh click selects.
std::vector<int> GraphTools::hitsAt(QPointF p) const {
    std::vector<int> hits;
    if (index_.size() == 0 || !inPlotArea(p)) return hits;
    const double x = plot_->xAxis->pixelToCoord(p.x()), y = plot_->yAxis->pixelToCoord(p.y());
    // The pick box is fixed in pixels but the index works in axis units, so the half width is
    // converted at each call. With 1000 units across 500 pixels, 6 pixels are 12 units. The
    // absolute value is needed because y coordinates normally fall as pixels grow.
    const double hx = std::fabs(plot_->xAxis->pixelToCoord(p.x() + pick_pixels) - x);
    const double hy = std::fabs(plot_->yAxis->pixelToCoord(p.y() + pick_pixels) - y);
    index_.find(x, y, hx, hy, hits);
    return hits;
}

// Needs at least one hit, since it reads the front one without a check.
QString GraphTools::describe(const std::vector<int>& hits) const {
    const FitTable* t = hub_.table();
    const int row = drawn.items[static_cast<std::size_t>(hits.front())].row;
    if (!t || row < 0 || row >= t->rows) return {};
    const auto i = static_cast<std::size_t>(row);
    QString s = QStringLiteral("<b>Line %1</b>&nbsp;&nbsp;%2 ← %3<table>")
                    .arg(t->line_number(row))
                    .arg(QString::fromStdString(quantum_numbers(*t, row, true)),
                         QString::fromStdString(quantum_numbers(*t, row, false)));
    const auto line = [&s](const QString& name, const QString& value) {
        s += QStringLiteral("<tr><td>%1</td><td align=right>&nbsp;%2</td></tr>").arg(name, value);
    };
    const QString unit = QStringLiteral("&nbsp;") + QString::fromUtf8(units::of_row(*t, row));
    line("Measured", number(t->mfs[i]) + unit);
    line("Calculated", number(t->cfs[i]) + unit);
    line("Residual", number(t->res[i]) + unit);
    line("Uncertainty", number(t->unc[i]) + unit);
    const double ratio = row_ratio(*t, row);
    // A ratio that is not a number shows as a dash.
    line("Residual ÷ uncertainty", std::isnan(ratio) ? QStringLiteral("—") : QString::number(ratio, 'g', 4));
    line("Est. error", number(row_est_err(*t, row)) + unit);
    s += "</table>";
    // The sign of the uncertainty carries the kind of line: positive for microwave, negative for
    // infrared, and zero for neither.
    const double u = t->unc[i];
    s += u > 0   ? "microwave line (MHz)"
         : u < 0 ? "infrared line (cm\u207B\u00B9)"
                 : "uncertainty 0: neither microwave nor infrared";
    if (t->blend_of(row))
        s += QStringLiteral("<br>blend (weight %1, own calc %2%4, own residual %3%4)")
                 .arg(number(t->weight(row)), number(t->own_calc(row)), number(t->own_diff(row)), unit);
    if (row_excluded(*t, row)) s += "<br><b>not used in the fit</b>";
    if (hits.size() > 1)
        s += QStringLiteral("<br><i>%1 more line%2 here: click again to step through them</i>")
                 .arg(hits.size() - 1)
                 .arg(hits.size() > 2 ? "s" : "");
    return s;
}

void GraphTools::click(QPointF p) {
    const std::vector<int> hits = hitsAt(p);
    if (hits.empty()) {
        hub_.select(-1);
        return;
    }
    // A click again on the selected line, where others lie too, moves on to the next of them.
    const int selected = hub_.selectedRow();
    // Stays 0 when the selected line is not among the hits, so a click elsewhere starts with the
    // first. With hits for rows 7, 9 and 12 and row 12 selected, next is (2 + 1) % 3 = 0 and the
    // walk returns to row 7.
    std::size_t next = 0;
    for (std::size_t k = 0; k < hits.size(); ++k)
        if (drawn.items[static_cast<std::size_t>(hits[k])].row == selected) next = (k + 1) % hits.size();
    hub_.select(drawn.items[static_cast<std::size_t>(hits[next])].row);
}

// The single way to set ranges by mouse. Ranges that are not finite or have no extent are dropped
// whole, leaving axes and controls untouched.
void GraphTools::setRanges(QCPRange x, QCPRange y) {
    const int h = hub_.panel();
    x.normalize();
    y.normalize();
    if (!std::isfinite(x.lower) || !std::isfinite(x.upper) || !std::isfinite(y.lower) ||
        !std::isfinite(y.upper) || x.size() <= 0 || y.size() <= 0)
        return;
    // Through the panel, so its range controls and Autoscale always say what the axes show.
    SetCtrlVal(h, PANEL_XMIN, x.lower);
    SetCtrlVal(h, PANEL_XMAX, x.upper);
    SetCtrlVal(h, PANEL_YMIN, y.lower);
    SetCtrlVal(h, PANEL_YMAX, y.upper);
    // Autoscale is switched off before change_axes runs, after all four limits are in their
    // controls.
    SetCtrlVal(h, PANEL_AUTOSCALE, 0);
    change_axes(h, PANEL_AUTOSCALE, EVENT_COMMIT, nullptr, 0, 0);
}

void GraphTools::restoreAutoscale() {
    const int h = hub_.panel();
    SetCtrlVal(h, PANEL_AUTOSCALE, 1);
    // The axes must be rescaled first, because the limits read back below are the ones this call
    // produces.
    change_axes(h, PANEL_AUTOSCALE, EVENT_COMMIT, nullptr, 0, 0);
    // As a redraw does when autoscaling: the range controls show the ranges the graph chose.
    int mode = 0;
    double lo = 0, hi = 0;
    GetAxisScalingMode(h, PANEL_GRAPH, VAL_XAXIS, &mode, &lo, &hi);
    SetCtrlVal(h, PANEL_XMAX, hi);
    SetCtrlVal(h, PANEL_XMIN, lo);
    GetAxisScalingMode(h, PANEL_GRAPH, VAL_LEFT_YAXIS, &mode, &lo, &hi);
    SetCtrlVal(h, PANEL_YMAX, hi);
    SetCtrlVal(h, PANEL_YMIN, lo);
}

void GraphTools::wheel(QWheelEvent* e) {
    const QPointF p = e->position();
    const QRect r = plot_->axisRect()->rect();
    // A horizontal wheel reports its turn in x, so that is used when y is zero.
    const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    if (delta == 0) return;
    // Over the plot both axes zoom; over an axis's numbers only that axis does.
    const bool inX = p.x() >= r.left() && p.x() <= r.right();
    const bool inY = p.y() >= r.top() && p.y() <= r.bottom();
    // Below the plot only x zooms and left of it only y; above it, to its right and in the corners
    // the wheel does nothing.
    const bool zoomX = inX && (inY || p.y() > r.bottom());
    const bool zoomY = inY && (inX || p.x() < r.left());
    if (!zoomX && !zoomY) return;
    // One usual notch is 120, giving 0.85 and a narrower range; a notch the other way gives 1 /
    // 0.85, about 1.18, so the two undo each other. Smaller deltas from fine wheels scale in
    // proportion.
    const double f = std::pow(wheel_step, delta / 120.0);
    // Keeps the value under the pointer in place. A range of 0 to 100 about 40 with factor 0.85
    // becomes 6 to 91.
    const auto about = [f](QCPRange range, double c) {
        return QCPRange(c - (c - range.lower) * f, c + (range.upper - c) * f);
    };
    QCPRange x = plot_->xAxis->range(), y = plot_->yAxis->range();
    if (zoomX) x = about(x, plot_->xAxis->pixelToCoord(p.x()));
    if (zoomY) y = about(y, plot_->yAxis->pixelToCoord(p.y()));
    setRanges(x, y);
}

bool GraphTools::eventFilter(QObject* watched, QEvent* event) {
    if (watched != plot_) return false;
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* e = static_cast<QHelpEvent*>(event);
        const std::vector<int> hits = hitsAt(e->pos());
        if (!hits.empty()) {
            QToolTip::showText(e->globalPos(), describe(hits), plot_);
        } else if (QWidget* holder = plot_->parentWidget()) {
            QToolTip::showText(e->globalPos(),
                               holder->toolTip() +
                                   ". Hover a point to name its line, click to select it; the wheel zooms, "
                                   "dragging pans, Ctrl+drag or the right button zooms to a rectangle, "
                                   "double-click or Home restores autoscale.",
                               plot_);
        }
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Key presses reach the plot only while it has the focus, so any press on it takes the
        // focus, even one on an axis.
        plot_->setFocus(Qt::MouseFocusReason);
        if (!inPlotArea(e->position())) return false;
        pressPos_ = e->position().toPoint();
        pressX_ = plot_->xAxis->range();
        pressY_ = plot_->yAxis->range();
        if (e->button() == Qt::RightButton ||
            (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier))) {
            // Tested before the plain left button, so Ctrl with the left button draws a rectangle
            // instead of panning.
            drag_ = Drag::band;
            band_->setGeometry(QRect(pressPos_, QSize()));
            band_->show();
        } else if (e->button() == Qt::LeftButton) {
            drag_ = Drag::maybe_pan;
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        if (drag_ == Drag::band) {
            // Normalized so the drag may go in any direction, and cut to the plot area so the band
            // never covers the axes.
            band_->setGeometry(QRect(pressPos_, p).normalized().intersected(plot_->axisRect()->rect()));
            return true;
        }
        // Measured from the press, so small jitter of the hand still ends as a click.
        if (drag_ == Drag::maybe_pan &&
            (p - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
            drag_ = Drag::pan;
            plot_->setCursor(Qt::ClosedHandCursor);
        }
        if (drag_ == Drag::pan) {
            const QRect r = plot_->axisRect()->rect();
            // The shift in pixels becomes axis units through the range at the press: 50 pixels
            // right on a 500 pixel plot showing 0 to 100 is 10 units, giving -10 to 90. The
            // divisor is at least 1 to avoid dividing by zero.
            const double dx = (p.x() - pressPos_.x()) * pressX_.size() / std::max(1, r.width());
            const double dy = (p.y() - pressPos_.y()) * pressY_.size() / std::max(1, r.height());
            // The signs differ because pixel y grows downward while the values grow upward, so the
            // content follows the hand on both axes.
            setRanges(QCPRange(pressX_.lower - dx, pressX_.upper - dx),
                      QCPRange(pressY_.lower + dy, pressY_.upper + dy));
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        const Drag was = drag_;
        // Cleared before the old state is acted on, so every path out of the release leaves no
        // drag running.
        drag_ = Drag::none;
        if (was == Drag::band) {
            band_->hide();
            const QRect r =
                QRect(pressPos_, e->position().toPoint()).normalized().intersected(plot_->axisRect()->rect());
            // A right click without a real drag leaves a tiny rectangle and must not zoom. The
            // width counts both end pixels, so a press at 100 and a release at 103 is 4 wide and
            // is accepted.
            if (r.width() >= 4 && r.height() >= 4)
                setRanges(
                    QCPRange(plot_->xAxis->pixelToCoord(r.left()), plot_->xAxis->pixelToCoord(r.right())),
                    QCPRange(plot_->yAxis->pixelToCoord(r.bottom()), plot_->yAxis->pixelToCoord(r.top())));
            return true;
        }
        if (was == Drag::pan) {
            plot_->unsetCursor();
            return true;
        }
        if (was == Drag::maybe_pan) {
            click(e->position());
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || !inPlotArea(e->position())) return false;
        // The release that ends the double-click then finds no drag and does not count as another
        // click.
        drag_ = Drag::none;
        restoreAutoscale();
        return true;
    }
    case QEvent::Wheel:
        wheel(static_cast<QWheelEvent*>(event));
        // Consumed even where the wheel changes nothing, so the plot does not apply a zoom of its
        // own.
        return true;
    case QEvent::KeyPress: {
        auto* e = static_cast<QKeyEvent*>(event);
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
            hub_.select(-1);
            return true;
        }
        if (e->key() == Qt::Key_Home && e->modifiers() == Qt::NoModifier) {
            restoreAutoscale();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace

void attach_graph(Hub& hub) {
    // The object is kept alive by the hub, its parent; without a plot nothing is attached.
    if (QCustomPlot* plot = host::graphPlot(hub.panel(), PANEL_GRAPH)) new GraphTools(hub, plot);
}

} // namespace inspect
