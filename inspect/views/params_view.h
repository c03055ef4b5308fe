// SPDX-License-Identifier: GPL-3.0-or-later
// The parameters view: one iteration's fitted parameters with errors, changes and a reference iteration.
#pragma once

#include <QAbstractTableModel>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QWidget>

#include <span>
#include <string>
#include <vector>

#include "store.h"
#include "table_text.h"

namespace inspect {

// The parameter rows of one iteration beside those of a reference iteration (the first, or the one
// compare mode chose). Holds copies of the rows, so a later load cannot leave it pointing at nothing.
class ParamsModel : public QAbstractTableModel {
  public:
    // The reference's value sits beside the value, the code (the least read) last.
    enum Column {
        ColIndex,
        ColLabel,
        ColValue,     // value(error) as the listing writes it
        ColReference, // the reference iteration's value(error)
        ColChange,    // change this iteration
        ColChangeErr, // change / error, or "fixed"
        ColDiff,      // value - reference value (compare mode)
        ColDiffErr,   // that difference / this iteration's error (compare mode)
        ColCode,
        ColumnCount
    };
    // The role that sorts: numbers as doubles (NaN for none), text as text.
    static constexpr int SortRole = Qt::UserRole;

    using QAbstractTableModel::QAbstractTableModel;

    // Shows `cur` as iteration `iteration` (1-based) against `ref` as iteration `reference`; compare
    // names the reference as compare mode's in the headers. Either may be empty.
    void show(std::span<const FitParam> cur, int iteration, std::span<const FitParam> ref, int reference,
              bool compare);

    int iteration() const { return iteration_; }
    int reference() const { return reference_; }
    const FitParam& param(int row) const { return cur_[static_cast<std::size_t>(row)]; }
    // The reference row matched to `row`, or null.
    const FitParam* reference_of(int row) const;
    // value - reference value, NaN without a reference row; and that / error, NaN for error 0.
    double difference(int row) const;
    double difference_over_error(int row) const;

    // Every row in `order` (model rows) as CSV with a header row, numbers as the shortest text
    // that reads back as the same double.
    QString csv(const std::vector<int>& order) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    std::vector<FitParam> cur_, ref_;
    std::vector<int> match_;
    std::vector<std::string> names_; // param_names of cur_
    int iteration_ = 0, reference_ = 0;
    bool compare_ = false;
};

// Sorts numbers as numbers with the rows that have none last, text as text.
class FigureSortProxy : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

  protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// The parameters tab: a caption, the sortable table, Copy and Save CSV.
class ParamsView : public QWidget {
  public:
    explicit ParamsView(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {600, 300}; }

    // Shows iteration `iteration` (1-based) of `its` (index b is iteration b + 1) against iteration
    // `reference` (the first when compare is off). An iteration outside `its` shows no rows and says so.
    void show_iteration(std::span<const IterationInfo> its, int iteration, int reference, bool compare);

    ParamsModel* model() const { return model_; }
    CopyTableView* table() const { return table_; }
    QLabel* caption() const { return caption_; }
    QPushButton* save_button() const { return save_; }

    // The rows as CSV in the order shown.
    QString csv() const;

  private:
    ParamsModel* model_;
    FigureSortProxy* proxy_;
    CopyTableView* table_;
    QLabel* caption_;
    QPushButton *copy_, *save_;
};

} // namespace inspect
