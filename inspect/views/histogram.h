// SPDX-License-Identifier: GPL-3.0-or-later
// The histogram of residual ÷ |uncertainty| of the shown iteration, with the normal curve of its RMS
// error; hovering a bar names its lines, a click selects them one after another.
#pragma once

#include <QLabel>
#include <QWidget>

#include "hub.h"
#include "influence.h"

class QCustomPlot;
class QCPBars;
class QCPGraph;

namespace inspect {

class HistogramView : public QWidget {
  public:
    explicit HistogramView(Hub& hub, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {360, 260}; }

    // Each brings the view up to date first: while hidden it waits until it is shown or asked.
    const RatioHistogram& histogram() const { return current().hist_; }
    // The RMS error the normal curve is drawn for (NaN: none).
    double curve_sigma() const { return current().sigma_; }
    QCustomPlot* plot() const { return current().plot_; }
    QLabel* readout() const { return current().readout_; }
    // Whether the iteration has converged, and so whether EST.ERR. ÷ |unc.| are leverages.
    QLabel* influence_readout() const { return current().influence_; }
    // The bin under widget point `pos` of the plot (-1: none), and a plot pixel inside bin k's bar.
    int bin_at(QPoint pos) const;
    QPoint pixel_of(int k) const;
    // The text hovering bin k shows.
    QString bin_text(int k) const;

  private:
    // After a redraw: the view is brought up to date at once when it is in sight, else when it comes
    // into sight or is asked.
    void refresh();
    void bring_up_to_date();
    const HistogramView& current() const;
    void show_selection();

    Hub& hub_;
    QCustomPlot* plot_;
    QLabel* readout_;
    QLabel* influence_;
    QCPBars* bars_;
    QCPBars* selected_bar_;
    QCPGraph* curve_;
    RatioHistogram hist_;
    double sigma_ = 0;
    const FitTable* table_ = nullptr;
    unsigned long long load_ = ~0ull;
    int last_bin_ = -1, next_in_bin_ = 0;
    bool stale_ = false; // a redraw came while the view was out of sight
};

} // namespace inspect
