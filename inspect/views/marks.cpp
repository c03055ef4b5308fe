// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the marks of excluded lines and the selection ring.
#include "marks.h"

MarksLayer::MarksLayer(QCPAxis* keyAxis, QCPAxis* valueAxis) : OverlayPlottable(keyAxis, valueAxis) {
    setSelectable(QCP::stNone);
}

void MarksLayer::set(const std::vector<DrawnItem>* items, std::vector<int> excluded, int selected) {
    items_ = items;
    excluded_ = std::move(excluded);
    selected_ = selected;
}

QRectF MarksLayer::outline(const DrawnItem& it) const {
    const QPointF c = coordsToPixels(it.x, it.y);
    if (it.d == 0) return {c, QSizeF(0, 0)};
    const double r = std::abs(it.d) / 2;
    return QRectF(coordsToPixels(it.x - r, it.y - r), coordsToPixels(it.x + r, it.y + r)).normalized();
}

void MarksLayer::draw(QCPPainter* painter) {
    if (!items_) return;
    applyDefaultAntialiasingHint(painter);
    painter->setBrush(Qt::NoBrush);
    const QRectF clip = clipRect().adjusted(-12, -12, 12, 12);
    if (excludedShown_ && !excluded_.empty()) {
        QPen cross(QColor(96, 96, 96), 1.4);
        QPen dashed(QColor(96, 96, 96), 1.4, Qt::DashLine);
        for (int k : excluded_) {
            // A redraw under way may have cleared the items before the views are told.
            if (static_cast<std::size_t>(k) >= items_->size()) break;
            const DrawnItem& it = (*items_)[static_cast<std::size_t>(k)];
            const QRectF r = outline(it);
            if (!r.intersects(clip) && !clip.contains(r.center())) continue;
            if (it.d == 0) {
                // A cross wider than the 5-pixel square, so it shows over the marker.
                painter->setPen(cross);
                const QPointF c = r.center();
                painter->drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
                painter->drawLine(c + QPointF(-5, 5), c + QPointF(5, -5));
            } else {
                painter->setPen(dashed);
                painter->drawEllipse(r.adjusted(-3, -3, 3, 3));
            }
        }
    }
    if (selectionShown_ && selected_ >= 0 && static_cast<std::size_t>(selected_) < items_->size()) {
        const DrawnItem& it = (*items_)[static_cast<std::size_t>(selected_)];
        const QRectF r = outline(it);
        const QRectF ring =
            it.d == 0 ? QRectF(r.center() - QPointF(8, 8), QSizeF(16, 16)) : r.adjusted(-5, -5, 5, 5);
        painter->setPen(QPen(Qt::white, 4));
        painter->drawEllipse(ring);
        painter->setPen(QPen(Qt::black, 2));
        painter->drawEllipse(ring);
    }
}
