// SPDX-License-Identifier: GPL-3.0-or-later
// The fit's own views beside the graph: parameters, convergence, correlations, and compare mode.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QSpinBox>

#include <qcustomplot.h>

#include <span>

#include "convergence.h"
#include "correlations.h"
#include "fit_figures.h"
#include "hub.h"
#include "params_view.h"

namespace inspect {

// Follows the hub: after every redraw shows the shown iteration's parameters and marks it on the
// convergence plot; after every load also rebuilds the convergence plot and the correlation map.
// Shows compare mode, whose state the hub's comparison holds: its check box and spin box set it, and
// it draws the reference's residuals underneath the redraw's plot and adds the differences to the lines
// table (through the hub; they go when these views do).
class FitViews : public QObject {
    Q_OBJECT

  public:
    explicit FitViews(Hub& hub);

    ParamsView* params() const { return params_; }
    ConvergenceView* convergence() const { return convergence_; }
    CorrelationView* correlations() const { return correlations_; }
    QCheckBox* compare_box() const { return compare_; }
    QSpinBox* reference_spin() const { return reference_; }
    QLabel* compare_note() const { return note_; }

    // Compare mode is on and has a reference iteration (1-based) to compare with (the hub's comparison).
    bool comparing() const { return hub_.comparison().comparing(); }
    int reference() const { return hub_.comparison().reference(); }
    // The iteration (1-based) the last redraw showed (the hub's).
    int iteration() const { return hub_.iteration(); }
    // The match of the drawn iteration's rows (the lines table's) to the reference's; empty unless
    // comparing (the hub's comparison).
    const RowMatch& row_match() const { return hub_.comparison().row_match(); }
    // The grey plot of the reference's residuals on the graph, or null when none is drawn.
    QCPGraph* reference_plot() const { return overlay_; }

    // The iterations the store holds figures for (index b is iteration b + 1, b < nblocks).
    static std::span<const IterationInfo> store_iterations();

  private:
    void refresh(bool listing_changed);
    void update_compare();
    void draw_reference();
    void set_reference_extent(const QRectF* span);
    void update_lines_columns();

    Hub& hub_;
    ParamsView* params_;
    ConvergenceView* convergence_;
    CorrelationView* correlations_;
    QCheckBox* compare_;
    QSpinBox* reference_;
    QLabel* note_;
    QPointer<QCustomPlot> graph_;
    QPointer<QCPGraph> overlay_;
    // What the grey plot was drawn for: the redraw, the load, and the reference table (null: none).
    struct DrawnFor {
        unsigned long long redraws = ~0ull, loads = 0;
        const FitTable* ref = nullptr;
        int reference = 0;
        bool operator==(const DrawnFor&) const = default;
    };
    DrawnFor overlay_for_;
    // What the lines table's difference columns were made for: the match's tables and load, and the
    // reference iteration their titles name.
    struct ColumnsFor {
        const FitTable *cur = nullptr, *ref = nullptr;
        unsigned long long loads = 0;
        int reference = 0;
        bool operator==(const ColumnsFor&) const = default;
    };
    ColumnsFor columns_for_;
    // What the parameters view shows: load, iteration, reference, compare.
    struct Shown {
        unsigned long long loads = ~0ull;
        int iteration = 0, reference = 0;
        bool compare = false;
        bool operator==(const Shown&) const = default;
    };
    Shown params_shown_;
};

// The fit views made by attach_fit_views, or null before.
FitViews* fit_views();

} // namespace inspect
