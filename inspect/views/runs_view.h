// SPDX-License-Identifier: GPL-3.0-or-later
// The Runs view (one row per run kept beside the listing, and its RMS error by run) and the comparison
// view of the shown listing with another one (lines, parameters and RMS figures side by side).
#pragma once

#include <QAbstractTableModel>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QTableWidget>
#include <QWidget>

#include <memory>
#include <vector>

#include "hub.h"
#include "listing_compare.h"

class QCustomPlot;

namespace inspect {

// One run as the Runs view shows it.
struct RunRow {
    QString id;      // its folder's name: 20261219-101010
    QString folder;  // the folder, absolute
    QString started; // ISO 8601 UTC, as run.txt gives it (empty: not given)
    QString status;  // exit code, "cancelled", "failed to start", "outside"
    QStringList changes;
    bool has_inputs = false; // NAME.par and NAME.lin are there to restore
    bool has_fit = false;    // NAME.fit was read: `figures` hold its outcome
    QString fit_problem;     // why its NAME.fit was not read
    ListingFigures figures;
};

// The runs, newest last, and the RMS error of each run that wrote a listing, plotted by run. Its buttons
// ask for what the workflow does; the view only shows.
class RunsView : public QWidget {
    Q_OBJECT

  public:
    enum Column {
        ColTime,
        ColStatus,
        ColUsed,
        ColLeftOut,
        ColRms,
        ColMwRms,
        ColParams,
        ColChanges,
        ColumnCount
    };

    explicit RunsView(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {600, 300}; }

    void set_runs(std::vector<RunRow> runs);
    const std::vector<RunRow>& runs() const { return runs_; }
    // The run of the selected row, or -1.
    int current_run() const;
    void set_note(const QString& text);

    QTableWidget* table() const { return table_; }
    QCustomPlot* plot() const { return plot_; }
    QPushButton* compare_button() const { return compare_; }
    QPushButton* restore_button() const { return restore_; }
    QLabel* note() const { return note_; }

  signals:
    void compare_requested(int run);
    void restore_requested(int run);

  private:
    void update_buttons();

    std::vector<RunRow> runs_;
    QTableWidget* table_;
    QCustomPlot* plot_;
    QPushButton *compare_, *restore_;
    QLabel *caption_, *note_;
};

// The lines of the shown table beside those of the other listing compared with.
class LineDifferenceModel : public QAbstractTableModel {
  public:
    enum Column {
        ColLine,
        ColChange,
        ColQn,
        ColFrequency,
        ColResidual,
        ColRefResidual,
        ColDelta,
        ColDeltaUnc,
        ColumnCount
    };
    static constexpr int SortRole = Qt::UserRole;

    using QAbstractTableModel::QAbstractTableModel;
    // Copies what it shows: a later load cannot leave it pointing at nothing.
    void show(const FitTable* cur, const FitTable* ref, std::vector<LineDifference> rows);
    const LineDifference& row(int r) const { return rows_[static_cast<std::size_t>(r)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    std::vector<LineDifference> rows_;
    std::vector<QString> qn_;
    std::vector<double> freq_;
    int decimals_ = 4, res_decimals_ = 5; // as the listing prints frequencies and residuals
};

// Follows the hub's comparison while it compares with another listing: the RMS figures side by side,
// the lines paired (added, removed, changed) and the parameters paired by code.
class ComparisonView : public QWidget {
    Q_OBJECT

  public:
    explicit ComparisonView(Hub& hub, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {600, 300}; }

    QLabel* caption() const { return caption_; }
    QTableWidget* figures() const { return figures_; }
    QTableView* lines() const { return lines_; }
    LineDifferenceModel* lines_model() const { return lines_model_; }
    QTableWidget* params() const { return params_; }

  private:
    void show_comparison();

    Hub& hub_;
    QLabel* caption_;
    QTableWidget* figures_;
    QTableView* lines_;
    LineDifferenceModel* lines_model_;
    QTableWidget* params_;
    // What is shown: the comparison's tables and load, and the iteration.
    struct Shown {
        const OtherListing* other = nullptr;
        const FitTable* cur = nullptr;
        unsigned long long loads = 0;
        int iteration = 0;
        bool itself = false;
        bool operator==(const Shown&) const = default;
    };
    Shown shown_;
    bool shown_once_ = false;
};

} // namespace inspect
