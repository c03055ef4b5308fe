// SPDX-License-Identifier: GPL-3.0-or-later
// The map's legend: what its colours say of the changes of A and B, and how big a bubble of a round
// size is. An overlay in the top right corner of the plot that reports no range and takes no click.
#pragma once

#include <qcustomplot.h>

#include <QColor>
#include <QStringList>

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
    // when `wide_changes`.
    void set(bool shown, bool wide_changes, const Sizes& sizes);
    bool shown() const { return shown_; }

    // The texts the legend draws at the plot's present ranges, top to bottom.
    QStringList texts() const;
    // The size of its reference bubble at the present ranges: the roundest size not above the largest
    // whose bubble still fits the legend; 0 when there is none.
    double reference() const;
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

    bool shown_ = false;
    bool wide_ = false;
    Sizes sizes_;
};

} // namespace inspect
