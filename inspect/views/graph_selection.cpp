// SPDX-License-Identifier: GPL-3.0-or-later
// Selecting a line by clicking it on the graph or by Enter, and the ring round the selected line.
#include "graph.h"
#include "views.h"

#include "display.h"
#include "host.h"
#include "marks.h"
#include "panel.h"

#include <QApplication>
#include <qcustomplot.h>
#include <QKeyEvent>
#include <QMouseEvent>

namespace inspect {
namespace {

// Watches the mouse without taking it: a press and release of the left button that has not moved as
// far as a drag is a click; whatever a drag does (the navigation's pan) goes on as if this were not here.
class GraphSelection : public QObject {
  public:
    GraphSelection(Hub& hub, QCustomPlot* plot, const GraphPicks& picks)
        : QObject(&hub), hub_(hub), plot_(plot), picks_(picks) {
        ring_ = new SelectionRing(plot_->xAxis, plot_->yAxis);
        ring_->setLayer(views_layer(hub.panel(), plot_));
        setObjectName("graphSelection");
        plot_->installEventFilter(this);
        connect(&hub, &Hub::refreshed, this, [this] { refreshed(); });
        connect(&hub, &Hub::selection_changed, this, [this](int row) { show(row); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != plot_) return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            plot_->setFocus(Qt::MouseFocusReason);
            pressed_ = e->button() == Qt::LeftButton && !(e->modifiers() & Qt::ControlModifier) &&
                       in_plot_area(*plot_, e->position());
            press_pos_ = e->position().toPoint();
            return false;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (pressed_ &&
                (e->position().toPoint() - press_pos_).manhattanLength() >= QApplication::startDragDistance())
                pressed_ = false;
            return false;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (pressed_ && e->button() == Qt::LeftButton) click(e->position());
            pressed_ = false;
            return false;
        }
        case QEvent::MouseButtonDblClick:
            pressed_ = false;
            return false;
        case QEvent::KeyPress: {
            auto* e = static_cast<QKeyEvent*>(event);
            if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
                hub_.select(-1);
                return true;
            }
            // Enter selects the line nearest the middle of the view: pan it there, then Enter.
            if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
                (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                const int item = picks_.nearest(QRectF(plot_->axisRect()->rect()).center());
                if (item >= 0) hub_.select(drawn.items[static_cast<std::size_t>(item)].row);
                return true;
            }
            return false;
        }
        default:
            return false;
        }
    }

  private:
    void refreshed() {
        const FitTable* t = hub_.table();
        item_of_row_.assign(t ? static_cast<std::size_t>(t->rows) : 0, -1);
        if (t)
            for (std::size_t k = 0; k < drawn.items.size(); ++k) {
                const int row = drawn.items[k].row;
                if (row >= 0 && row < t->rows)
                    item_of_row_[static_cast<std::size_t>(row)] = static_cast<int>(k);
            }
        show(hub_.selected_row());
    }

    void show(int row) {
        const int item =
            row >= 0 && static_cast<std::size_t>(row) < item_of_row_.size() ? item_of_row_[row] : -1;
        ring_->set(&drawn.items, item);
        plot_->replot(QCustomPlot::rpQueuedReplot);
    }

    void click(QPointF p) {
        const std::vector<int> hits = picks_.hits_at(p);
        if (hits.empty()) {
            hub_.select(-1);
            return;
        }
        // A click again on the selected line, where others lie too, moves on to the next of them.
        const int selected = hub_.selected_row();
        std::size_t next = 0;
        for (std::size_t k = 0; k < hits.size(); ++k)
            if (drawn.items[static_cast<std::size_t>(hits[k])].row == selected) next = (k + 1) % hits.size();
        hub_.select(drawn.items[static_cast<std::size_t>(hits[next])].row);
    }

    Hub& hub_;
    QCustomPlot* plot_;
    const GraphPicks& picks_;
    SelectionRing* ring_;
    std::vector<int> item_of_row_;
    bool pressed_ = false;
    QPoint press_pos_;
};

} // namespace

void attach_selection(Hub& hub, QCustomPlot* plot, const GraphPicks& picks) {
    new GraphSelection(hub, plot, picks);
}

} // namespace inspect
