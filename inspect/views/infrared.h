// SPDX-License-Identifier: GPL-3.0-or-later
// The marks of infrared lines on the graph, a layer above the redraw's plots.
#pragma once

#include <qcustomplot.h>

#include <vector>

#include "display.h"
#include "marks.h"

namespace inspect {

// A diamond round each infrared line's marker. Like the marks of excluded lines it reports no data
// range, so autoscale and the redraw's deletion never see it.
class InfraredLayer : public OverlayPlottable {
  public:
    InfraredLayer(QCPAxis* keyAxis, QCPAxis* valueAxis) : OverlayPlottable(keyAxis, valueAxis) {
        setSelectable(QCP::stNone);
        setObjectName("infraredMarks");
    }

    // The drawn items to mark, as indices into `items`, which must stay valid until the next set().
    void set(const std::vector<DrawnItem>* items, std::vector<int> marked) {
        items_ = items;
        marked_ = std::move(marked);
    }
    const std::vector<int>& marked() const { return marked_; }
    void set_shown(bool on) { shown_ = on; }
    bool shown() const { return shown_; }

  protected:
    void draw(QCPPainter* painter) override {
        if (!items_ || !shown_ || marked_.empty()) return;
        applyDefaultAntialiasingHint(painter);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(QColor(0, 90, 200), 1.4));
        const QRectF clip = clipRect().adjusted(-8, -8, 8, 8);
        for (int k : marked_) {
            // A redraw under way may have cleared the items before the views are told.
            if (static_cast<std::size_t>(k) >= items_->size()) break;
            const DrawnItem& it = (*items_)[static_cast<std::size_t>(k)];
            const QPointF c = coordsToPixels(it.x, it.y);
            if (!clip.contains(c)) continue;
            // Wider than the 5-pixel square, so the square's colour still shows inside.
            const QPointF d[] = {c + QPointF(0, -6), c + QPointF(6, 0), c + QPointF(0, 6),
                                 c + QPointF(-6, 0)};
            painter->drawPolygon(d, 4);
        }
    }

  private:
    const std::vector<DrawnItem>* items_ = nullptr;
    std::vector<int> marked_;
    bool shown_ = true;
};

} // namespace inspect
