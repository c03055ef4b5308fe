// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the marks of excluded lines and the selection ring.
#include "marks.h"

namespace inspect {
namespace {

// The item's outline in pixels: the bubble's ellipse, or an empty rectangle at a marker's centre.
QRectF outline(const QCPAbstractPlottable& on, const DrawnItem& it) {
    const QPointF c = on.coordsToPixels(it.x, it.y);
    if (it.d == 0) return {c, QSizeF(0, 0)};
    const double r = std::abs(it.d) / 2;
    return QRectF(on.coordsToPixels(it.x - r, it.y - r), on.coordsToPixels(it.x + r, it.y + r)).normalized();
}

} // namespace

MarksLayer::MarksLayer(QCPAxis* keyAxis, QCPAxis* valueAxis) : OverlayPlottable(keyAxis, valueAxis) {
    setSelectable(QCP::stNone);
}

void MarksLayer::set(const std::vector<DrawnItem>* items, std::vector<int> excluded) {
    items_ = items;
    excluded_ = std::move(excluded);
}

void MarksLayer::draw(QCPPainter* painter) {
    if (!items_ || !excluded_shown_ || excluded_.empty()) return;
    applyDefaultAntialiasingHint(painter);
    painter->setBrush(Qt::NoBrush);
    const QRectF clip = clipRect().adjusted(-12, -12, 12, 12);
    QPen cross(QColor(96, 96, 96), 1.4);
    QPen dashed(QColor(96, 96, 96), 1.4, Qt::DashLine);
    for (int k : excluded_) {
        // A redraw under way may have cleared the items before the views are told.
        if (static_cast<std::size_t>(k) >= items_->size()) break;
        const DrawnItem& it = (*items_)[static_cast<std::size_t>(k)];
        const QRectF r = outline(*this, it);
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

SelectionRing::SelectionRing(QCPAxis* keyAxis, QCPAxis* valueAxis) : OverlayPlottable(keyAxis, valueAxis) {
    setSelectable(QCP::stNone);
}

void SelectionRing::set(const std::vector<DrawnItem>* items, int selected) {
    items_ = items;
    selected_ = selected;
}

void SelectionRing::draw(QCPPainter* painter) {
    if (!items_ || !shown_ || selected_ < 0 || static_cast<std::size_t>(selected_) >= items_->size()) return;
    applyDefaultAntialiasingHint(painter);
    painter->setBrush(Qt::NoBrush);
    const DrawnItem& it = (*items_)[static_cast<std::size_t>(selected_)];
    const QRectF r = outline(*this, it);
    const QRectF ring =
        it.d == 0 ? QRectF(r.center() - QPointF(8, 8), QSizeF(16, 16)) : r.adjusted(-5, -5, 5, 5);
    painter->setPen(QPen(Qt::white, 4));
    painter->drawEllipse(ring);
    painter->setPen(QPen(Qt::black, 2));
    painter->drawEllipse(ring);
}

} // namespace inspect
