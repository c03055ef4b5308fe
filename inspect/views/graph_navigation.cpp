// SPDX-License-Identifier: GPL-3.0-or-later
// Moving about the graph: the wheel zooms, a drag pans, a rectangle zooms to it, double-click or Home
// restores autoscale; by keyboard the arrows pan and + and - zoom; always through the panel's range
// controls. A frame round the graph says when it has the focus.
#include "graph.h"

#include "display.h"
#include "panel.h"

#include <QApplication>
#include <qcustomplot.h>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QWheelEvent>

#include <cmath>

namespace inspect {
namespace {

constexpr double wheel_step = 0.85;
constexpr double key_pan = 0.1; // of the range an arrow moves the view
constexpr int frame_width = 2;

// The focus frame: a ring over the graph's outer edge, a widget beside the plot (not one of its layers),
// so that neither the plot's drawing nor its images change, and the mouse goes through it. It stays shown
// and paints the ring only while the graph has the focus: showing a widget lays its parent out again,
// which could resize the graph between the press and the release of the click that gave it the focus.
class FocusFrame : public QWidget {
  public:
    explicit FocusFrame(QWidget* parent) : QWidget(parent) {
        setObjectName("graphFocusFrame");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        set_lit(false);
    }
    void cover(const QRect& r) {
        if (r == geometry()) return;
        setGeometry(r);
        setMask(QRegion(rect()).subtracted(
            QRegion(rect().adjusted(frame_width, frame_width, -frame_width, -frame_width))));
    }
    void set_lit(bool on) {
        if (on == lit_ && property("focusShown").isValid()) return;
        lit_ = on;
        setProperty("focusShown", on);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!lit_) return;
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Highlight));
    }

  private:
    bool lit_ = false;
};

// Watches the mouse without taking its presses, moves and releases (the click selection sees them
// too); takes the wheel, the double-click and the keys below.
class GraphNavigation : public QObject {
  public:
    GraphNavigation(Hub& hub, QCustomPlot* plot) : QObject(&hub), hub_(hub), plot_(plot) {
        band_ = new QRubberBand(QRubberBand::Rectangle, plot_);
        setObjectName("graphNavigation");
        if (plot_->parentWidget()) {
            frame_ = new FocusFrame(plot_->parentWidget());
            show_frame();
            frame_->show();
        }
        plot_->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != plot_) return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            press(static_cast<QMouseEvent*>(event));
            return false;
        case QEvent::MouseMove:
            move(static_cast<QMouseEvent*>(event));
            return false;
        case QEvent::MouseButtonRelease:
            release(static_cast<QMouseEvent*>(event));
            return false;
        case QEvent::MouseButtonDblClick: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton || !in_plot_area(*plot_, e->position())) return false;
            drag_ = Drag::none;
            restore_autoscale();
            return true;
        }
        case QEvent::Wheel:
            wheel(static_cast<QWheelEvent*>(event));
            return true;
        case QEvent::KeyPress:
            return key(static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Resize:
        case QEvent::Move:
            show_frame();
            return false;
        default:
            return false;
        }
    }

  private:
    void show_frame() {
        if (!frame_) return;
        frame_->cover(plot_->geometry());
        frame_->set_lit(plot_->hasFocus());
    }

    // The keys of the graph with the focus: arrows pan a tenth of the view, + (or =) zooms in and -
    // zooms out about the centre, as a wheel step does, Home autoscales. The keypad's keys do the same.
    bool key(QKeyEvent* e) {
        // + is a shifted key on many keyboards; the keypad's keys come with a modifier of their own.
        const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier && !(mods == Qt::ShiftModifier && e->key() == Qt::Key_Plus)) return false;
        const QCPRange x = plot_->xAxis->range(), y = plot_->yAxis->range();
        const auto shifted = [](QCPRange r, double by) { return QCPRange(r.lower + by, r.upper + by); };
        const auto zoomed = [](QCPRange r, double f) {
            const double c = r.center();
            return QCPRange(c - (c - r.lower) * f, c + (r.upper - c) * f);
        };
        switch (e->key()) {
        case Qt::Key_Left:
            set_ranges(shifted(x, -key_pan * x.size()), y);
            return true;
        case Qt::Key_Right:
            set_ranges(shifted(x, key_pan * x.size()), y);
            return true;
        case Qt::Key_Up:
            set_ranges(x, shifted(y, key_pan * y.size()));
            return true;
        case Qt::Key_Down:
            set_ranges(x, shifted(y, -key_pan * y.size()));
            return true;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            set_ranges(zoomed(x, wheel_step), zoomed(y, wheel_step));
            return true;
        case Qt::Key_Minus:
            set_ranges(zoomed(x, 1 / wheel_step), zoomed(y, 1 / wheel_step));
            return true;
        case Qt::Key_Home:
            restore_autoscale();
            return true;
        default:
            return false;
        }
    }

    void press(QMouseEvent* e) {
        plot_->setFocus(Qt::MouseFocusReason);
        if (!in_plot_area(*plot_, e->position())) return;
        press_pos_ = e->position().toPoint();
        press_x_ = plot_->xAxis->range();
        press_y_ = plot_->yAxis->range();
        if (e->button() == Qt::RightButton ||
            (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier))) {
            drag_ = Drag::band;
            band_->setGeometry(QRect(press_pos_, QSize()));
            band_->show();
        } else if (e->button() == Qt::LeftButton) {
            drag_ = Drag::maybe_pan;
        }
    }

    void move(QMouseEvent* e) {
        const QPoint p = e->position().toPoint();
        if (drag_ == Drag::band) {
            band_->setGeometry(QRect(press_pos_, p).normalized().intersected(plot_->axisRect()->rect()));
            return;
        }
        if (drag_ == Drag::maybe_pan &&
            (p - press_pos_).manhattanLength() >= QApplication::startDragDistance()) {
            drag_ = Drag::pan;
            plot_->setCursor(Qt::ClosedHandCursor);
        }
        if (drag_ == Drag::pan) {
            const QRect r = plot_->axisRect()->rect();
            const double dx = (p.x() - press_pos_.x()) * press_x_.size() / std::max(1, r.width());
            const double dy = (p.y() - press_pos_.y()) * press_y_.size() / std::max(1, r.height());
            set_ranges(QCPRange(press_x_.lower - dx, press_x_.upper - dx),
                       QCPRange(press_y_.lower + dy, press_y_.upper + dy));
        }
    }

    void release(QMouseEvent* e) {
        const Drag was = drag_;
        drag_ = Drag::none;
        if (was == Drag::band) {
            band_->hide();
            const QRect r = QRect(press_pos_, e->position().toPoint())
                                .normalized()
                                .intersected(plot_->axisRect()->rect());
            if (r.width() >= 4 && r.height() >= 4)
                set_ranges(
                    QCPRange(plot_->xAxis->pixelToCoord(r.left()), plot_->xAxis->pixelToCoord(r.right())),
                    QCPRange(plot_->yAxis->pixelToCoord(r.bottom()), plot_->yAxis->pixelToCoord(r.top())));
        } else if (was == Drag::pan) {
            plot_->unsetCursor();
        }
    }

    void set_ranges(QCPRange x, QCPRange y) {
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
        SetCtrlVal(h, PANEL_AUTOSCALE, 0);
        change_axes(h, PANEL_AUTOSCALE, EVENT_COMMIT, nullptr, 0, 0);
    }

    void restore_autoscale() {
        const int h = hub_.panel();
        SetCtrlVal(h, PANEL_AUTOSCALE, 1);
        change_axes(h, PANEL_AUTOSCALE, EVENT_COMMIT, nullptr, 0, 0);
        // As a redraw does when autoscaling: the range controls show the ranges the graph chose.
        copy_autoscaled_ranges(h);
    }

    void wheel(QWheelEvent* e) {
        const QPointF p = e->position();
        const QRect r = plot_->axisRect()->rect();
        const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
        if (delta == 0) return;
        // Over the plot both axes zoom; over an axis's numbers only that axis does.
        const bool in_x = p.x() >= r.left() && p.x() <= r.right();
        const bool in_y = p.y() >= r.top() && p.y() <= r.bottom();
        const bool zoom_x = in_x && (in_y || p.y() > r.bottom());
        const bool zoom_y = in_y && (in_x || p.x() < r.left());
        if (!zoom_x && !zoom_y) return;
        const double f = std::pow(wheel_step, delta / 120.0);
        const auto about = [f](QCPRange range, double c) {
            return QCPRange(c - (c - range.lower) * f, c + (range.upper - c) * f);
        };
        QCPRange x = plot_->xAxis->range(), y = plot_->yAxis->range();
        if (zoom_x) x = about(x, plot_->xAxis->pixelToCoord(p.x()));
        if (zoom_y) y = about(y, plot_->yAxis->pixelToCoord(p.y()));
        set_ranges(x, y);
    }

    Hub& hub_;
    QCustomPlot* plot_;
    QRubberBand* band_;
    FocusFrame* frame_ = nullptr;
    enum class Drag { none, maybe_pan, pan, band } drag_ = Drag::none;
    QPoint press_pos_;
    QCPRange press_x_, press_y_;
};

} // namespace

void attach_navigation(Hub& hub, QCustomPlot* plot) {
    new GraphNavigation(hub, plot);
}

} // namespace inspect
