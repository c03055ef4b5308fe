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
#include <string>

#include "convergence.h"
#include "correlations.h"
#include "fit_figures.h"
#include "hub.h"
#include "params_view.h"

class QTableView;

namespace inspect {

class LinesModel;

// Follows the hub: after every redraw shows the selected iteration's parameters and marks it on the
// convergence plot; after every load also rebuilds the convergence plot and the correlation map. Owns
// compare mode: the reference iteration, its residuals drawn underneath the redraw's plot, and the row
// match the lines table's difference columns read.
class FitViews : public QObject {
    Q_OBJECT

  public:
    explicit FitViews(Hub& hub);
    // Takes compare mode's columns out of the lines table, whose values it computes.
    ~FitViews() override;

    ParamsView* params() const { return params_; }
    ConvergenceView* convergence() const { return convergence_; }
    CorrelationView* correlations() const { return correlations_; }
    QCheckBox* compare_box() const { return compare_; }
    QSpinBox* reference_spin() const { return reference_; }
    QLabel* compare_note() const { return note_; }

    // Compare mode is on and has a reference iteration (1-based) to compare with.
    bool comparing() const;
    int reference() const { return reference_->value(); }
    // The iteration (1-based) the panel shows.
    int iteration() const;
    // The match of the drawn iteration's rows (the lines table's) to the reference's; empty unless
    // comparing.
    const RowMatch& row_match() const { return match_; }
    // The grey plot of the reference's residuals on the graph, or null when none is drawn.
    QCPGraph* reference_plot() const { return overlay_; }

    // The iterations the store holds figures for (index b is iteration b + 1, b < nblocks).
    static std::span<const IterationInfo> store_iterations();

  signals:
    // Compare mode, its reference or the row match changed.
    void compareChanged();

  private:
    void refresh(bool listingChanged);
    void update_compare();
    void draw_reference();
    void update_lines_columns();
    // The lines table and its model, or null when there is no lines table.
    QTableView* lines_table() const;
    LinesModel* lines_model() const;
    // Row `line` of the drawn table's match in the reference table, or -1.
    int reference_row(int line) const;

    Hub& hub_;
    ParamsView* params_;
    ConvergenceView* convergence_;
    CorrelationView* correlations_;
    QCheckBox* compare_;
    QSpinBox* reference_;
    QLabel* note_;
    QPointer<QCustomPlot> graph_;
    QPointer<QCPGraph> overlay_;
    RowMatch match_;
    // The tables match_ was made for, and the load they came with.
    const FitTable *matched_ = nullptr, *matched_ref_ = nullptr;
    unsigned long long matched_loads_ = 0;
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
    std::string listing_path_; // the file of the last load: read again, it keeps its reference
};

// The fit views made by attach_fit_views, or null before.
FitViews* fit_views();

} // namespace inspect
