// SPDX-License-Identifier: GPL-3.0-or-later
// The convergence plot: the fit's RMS figures per iteration, diverging iterations, rejected lines.
#pragma once

#include <QLabel>
#include <QWidget>

#include <functional>
#include <span>
#include <vector>

#include "store.h"

class QCustomPlot;
class QCPGraph;
class QCPBars;
class QCPItemStraightLine;

namespace inspect {

// RMS error (old and new) and microwave RMS against the iteration, on a log axis when they span
// more than two decades; crosses at diverging iterations, bars of the lines rejected on the right
// axis, a line at the selected iteration. A click picks the iteration under the mouse.
class ConvergenceView : public QWidget {
  public:
    explicit ConvergenceView(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {300, 300}; }

    // Plots the iterations of `its` (index b is iteration b + 1) and marks `selected` (1-based; 0 or
    // out of range marks none).
    void set_iterations(std::span<const IterationInfo> its, int selected);
    // Moves the mark to iteration `selected` and says what that iteration reports.
    void select(int selected);

    // Called with the iteration (1-based) the user clicked; not called for a click beside every one.
    std::function<void(int)> picked;

    QCustomPlot* plot() const { return plot_; }
    QLabel* readout() const { return readout_; }
    bool log_scale() const;
    int selected() const { return selected_; }
    // The iteration whose column holds the widget point `pos` of the plot, or 0.
    int iteration_at(QPoint pos) const;
    // The plot's pixel of iteration k (1-based) at the middle of the axis rectangle's height.
    QPoint pixel_of(int k) const;

  private:
    void update_readout();

    QCustomPlot* plot_;
    QLabel* readout_;
    QCPGraph *old_rms_, *new_rms_, *mw_rms_, *diverging_;
    QCPBars* rejected_;
    QCPItemStraightLine* mark_;
    std::vector<IterationInfo> its_; // figures only: the parameter rows are not copied
    int selected_ = 0;
};

} // namespace inspect
