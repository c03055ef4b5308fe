// SPDX-License-Identifier: GPL-3.0-or-later
// What the views draw on the graph on top of the redraw's own plots: the marks of lines left out of
// the fit, and the ring around the selected line, each a plottable of its own.
#pragma once

#include <qcustomplot.h>

#include <vector>

#include "display.h"

namespace inspect {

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

// The marks of lines left out of the fit, on a layer above the redraw's plots.
class MarksLayer : public OverlayPlottable {
  public:
    MarksLayer(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // The drawn items marked as left out of the fit (grey cross over a marker, dashed ring round a
    // bubble), as indices into `items`, which must stay valid until the next set().
    void set(const std::vector<DrawnItem>* items, std::vector<int> excluded);
    void set_excluded_shown(bool on) { excluded_shown_ = on; }
    bool excluded_shown() const { return excluded_shown_; }
    const std::vector<int>& excluded() const { return excluded_; }

  protected:
    void draw(QCPPainter* painter) override;

  private:
    const std::vector<DrawnItem>* items_ = nullptr;
    std::vector<int> excluded_;
    bool excluded_shown_ = true;
};

// The ring round the selected line, drawn over the marks.
class SelectionRing : public OverlayPlottable {
  public:
    SelectionRing(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // The selected item (-1: none), an index into `items`, which must stay valid until the next set().
    void set(const std::vector<DrawnItem>* items, int selected);
    int selected() const { return selected_; }
    // Whether the ring is drawn (an image of the graph leaves it out).
    void set_shown(bool on) { shown_ = on; }

  protected:
    void draw(QCPPainter* painter) override;

  private:
    const std::vector<DrawnItem>* items_ = nullptr;
    int selected_ = -1;
    bool shown_ = true;
};

} // namespace inspect
