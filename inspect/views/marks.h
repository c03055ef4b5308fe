// SPDX-License-Identifier: GPL-3.0-or-later
// What the views draw on the graph on top of the redraw's own plots: the marks of lines left out of
// the fit and the ring around the selected line.
#pragma once

#include <qcustomplot.h>

#include <vector>

#include "display.h"

// A plottable drawn over the redraw's plots that cannot be clicked, has no legend entry and reports
// no data range, so autoscale and the redraw's deletion never see it.
class OverlayPlottable : public QCPAbstractPlottable {
  public:
    using QCPAbstractPlottable::QCPAbstractPlottable;

    double selectTest(const QPointF&, bool, QVariant* = nullptr) const override { return -1; }
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain = QCP::sdBoth) const override {
        foundRange = false;
        return {};
    }
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain = QCP::sdBoth,
                           const QCPRange& = QCPRange()) const override {
        foundRange = false;
        return {};
    }

  protected:
    void drawLegendIcon(QCPPainter*, const QRectF&) const override {}
};

// The marks on a layer of their own above the redraw's plots.
class MarksLayer : public OverlayPlottable {
  public:
    MarksLayer(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // The drawn items marked as left out of the fit (grey cross over a marker, dashed ring round a
    // bubble), and the selected item (-1: none), as indices into `items`, which must stay valid
    // until the next set().
    void set(const std::vector<DrawnItem>* items, std::vector<int> excluded, int selected);
    void setExcludedShown(bool on) { excludedShown_ = on; }
    bool excludedShown() const { return excludedShown_; }
    // Whether the ring round the selected line is drawn (an image of the graph leaves it out).
    void setSelectionShown(bool on) { selectionShown_ = on; }
    int selected() const { return selected_; }
    const std::vector<int>& excluded() const { return excluded_; }

  protected:
    void draw(QCPPainter* painter) override;

  private:
    // The item's outline in pixels: the bubble's ellipse, or an empty rectangle at a marker's centre.
    QRectF outline(const DrawnItem& it) const;

    const std::vector<DrawnItem>* items_ = nullptr;
    std::vector<int> excluded_;
    int selected_ = -1;
    bool excludedShown_ = true;
    bool selectionShown_ = true;
};
