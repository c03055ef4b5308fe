// SPDX-License-Identifier: GPL-3.0-or-later
// The map's legend: what its colours say of the changes of A and B, and how big a bubble of a round
// size is. An overlay in the top right corner of the plot that reports no range and takes no click.
#pragma once

#include <qcustomplot.h>

#include <QColor>
#include <QStringList>

#include <vector>

#include "display.h"

namespace inspect {

class MapLegend : public QCPLayerable {
  public:
    explicit MapLegend(QCustomPlot* plot);

    // What the size line says: sizes up to `largest` (0: no bubble has a size), drawn at `scale`.
    struct Sizes {
        double largest = 0;
        double scale = 0;
        bool normalised = false;
        bool microwave = false, infrared = false; // the kinds of line drawn
        double factor = 1;                        // the infrared factor, while not normalised
    };

    // Shows the legend (or hides it when `shown` is false), with a row for changes of A by 2 or more
    // when `wide_changes`, in the corner of the plot where the fewest of `bubbles` lie under it (they
    // must stay valid until the next set()).
    void set(bool shown, bool wide_changes, const Sizes& sizes, const std::vector<DrawnItem>* bubbles);
    bool shown() const { return shown_; }

    // The texts the legend draws at the plot's present ranges, top to bottom.
    QStringList texts() const;
    // The size of its reference bubble at the present ranges: the roundest size not above the largest
    // whose bubble still fits the legend; 0 when there is none.
    double reference() const;
    // The box the legend was last drawn in, in the plot's pixels; empty before.
    QRectF box() const { return box_; }
    // The colour the map draws a bubble in for changes (da, db), upper minus lower.
    static QColor colour_of(int da, int db);

  protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

  private:
    // The reference bubble's width and height in pixels.
    QSizeF bubble_pixels(double size) const;
    QString size_text(double reference) const;
    QString infrared_text(double reference) const;

    // The corner of the plot's area for a box of `size` over the fewest bubbles, top right first.
    QRectF corner_for(QSizeF size) const;

    bool shown_ = false;
    const std::vector<DrawnItem>* bubbles_ = nullptr;
    QRectF box_;
    bool wide_ = false;
    Sizes sizes_;
};

} // namespace inspect
