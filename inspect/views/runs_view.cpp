// SPDX-License-Identifier: GPL-3.0-or-later
// The Runs view, its RMS plot, and the comparison with another listing.
#include "runs_view.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <cmath>

#include "params_view.h"
#include "table_text.h"

namespace inspect {
namespace {

// Six significant digits, so 0.123456789 reads 0.123457. NaN stands for "no figure" and gives an
// empty cell.
QString figure(double v) {
    return std::isnan(v) ? QString() : QString::number(v, 'g', 6);
}

// Makes a read-only cell. The number goes unrounded under Qt::UserRole beside the text; NaN, the
// default, leaves that role unset, so text cells carry no number.
QTableWidgetItem* item(const QString& text, double sort = std::nan("")) {
    auto* it = new QTableWidgetItem(text);
    it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    if (!std::isnan(sort)) it->setData(Qt::UserRole, sort);
    return it;
}

// A run's time as the user's clock reads it; the folder's name when run.txt gives none.
QString shown_time(const RunRow& run) {
    // A time written with an offset or as UTC is converted to local time. Text that does not parse
    // as ISO gives an invalid date, and the run's id is shown.
    const QDateTime t = QDateTime::fromString(run.started, Qt::ISODate);
    return t.isValid() ? t.toLocalTime().toString("yyyy-MM-dd HH:mm:ss") : run.id;
}

// The headers fix the column count, so their order must agree with the column numbers used in
// filling. Whole-row, single selection is what lets current_run() take the row of any selected
// cell as the chosen run.
QTableWidget* make_table(const char* name, const QStringList& headers) {
    auto* t = new QTableWidget(0, static_cast<int>(headers.size()));
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->setVisible(false);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->horizontalHeader()->setStretchLastSection(true);
    // Tab then moves the focus on to the next widget instead of stepping through the cells.
    t->setTabKeyNavigation(false);
    copy_on_copy_keys(t);
    return t;
}

} // namespace

// Builds the table, plot and buttons, and wires them so that the table's selection decides what
// the buttons may do. The two request signals carry an index into runs_, valid only until the next
// set_runs(). The view does not compare or restore by itself; it only emits the request.
RunsView::RunsView(QWidget* parent)
    : QWidget(parent),
      table_(make_table("runsTable", {"Time", "Status", "Lines used", "Left out", "RMS error", "MW RMS (MHz)",
                                      "Parameters fitted", "What changed"})),
      plot_(new QCustomPlot), compare_(new QPushButton("&Compare with this run")),
      restore_(new QPushButton("Restore this run's &inputs")), caption_(new QLabel), note_(new QLabel) {
    setObjectName("runsView");
    plot_->setObjectName("runsPlot");
    compare_->setObjectName("compareRunButton");
    compare_->setToolTip("Compare the listing shown with the listing this run wrote");
    restore_->setObjectName("restoreRunButton");
    restore_->setToolTip("Put this run's .par and .lin back beside the listing; the current ones are kept as "
                         "a run first");
    caption_->setObjectName("runsCaption");
    note_->setObjectName("runsNote");
    note_->setWordWrap(true);
    plot_->setMinimumHeight(90);
    plot_->xAxis->setLabel("Run");
    // Runs are counted: whole-number ticks, spaced out as the plot narrows.
    auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
    ticker->setTickStep(1);
    // The step may grow only to whole multiples of 1, so a narrow plot skips runs but does not
    // label fractions of one.
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    plot_->xAxis->setTicker(ticker);
    plot_->yAxis->setLabel("RMS error");
    plot_->addGraph();
    plot_->graph(0)->setName("RMS error");
    plot_->graph(0)->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 6));
    plot_->graph(0)->setPen(QPen(QColor(20, 20, 150)));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(caption_, 1);
    buttons->addWidget(compare_);
    buttons->addWidget(restore_);
    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(table_);
    split->addWidget(plot_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(buttons);
    layout->addWidget(split, 1);
    layout->addWidget(note_);
    note_->setVisible(false);

    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { update_buttons(); });
    // A double click compares with the run, as its button does.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this] {
        // The button's enabled state is the test here, so a double click on a run without a fit
        // emits nothing.
        if (compare_->isEnabled()) emit compare_requested(current_run());
    });
    connect(compare_, &QPushButton::clicked, this, [this] {
        if (current_run() >= 0) emit compare_requested(current_run());
    });
    connect(restore_, &QPushButton::clicked, this, [this] {
        if (current_run() >= 0) emit restore_requested(current_run());
    });
    // Starts from the same path as a later empty list, which sets the caption and disables both
    // buttons.
    set_runs({});
}

// Replaces the runs and rebuilds table and plot from them, keeping the selection on the same run
// where it is still listed. The selection is remembered by id, because a run's index can differ in
// the new list.
void RunsView::set_runs(std::vector<RunRow> runs) {
    // Must come before runs_ is replaced: current_run() gives an index that belongs to the old
    // rows and the old runs_ together.
    const QString selected =
        current_run() >= 0 ? runs_[static_cast<std::size_t>(current_run())].id : QString();
    runs_ = std::move(runs);
    // Were sorting on, setting a cell could move its row at once, and the remaining cells of that
    // run would land in another row.
    table_->setSortingEnabled(false);
    table_->clearContents();
    table_->setRowCount(static_cast<int>(runs_.size()));
    QVector<double> x, y;
    for (std::size_t k = 0; k < runs_.size(); ++k) {
        const RunRow& r = runs_[k];
        const int row = static_cast<int>(k);
        auto* time = item(shown_time(r));
        // The index into runs_ travels with the Time cell, and current_run() reads it back from
        // there. Each row therefore needs a Time cell, with or without a fit.
        time->setData(Qt::UserRole + 1, row);
        time->setToolTip(r.folder);
        table_->setItem(row, ColTime, time);
        table_->setItem(row, ColStatus, item(r.status));
        const ListingFigures& f = r.figures;
        if (r.has_fit) {
            table_->setItem(row, ColUsed, item(QString::number(f.lines_used), f.lines_used));
            // Skipped lines count as left out: 3 left out and 2 skipped show as 5. The
            // comparison's figures add them the same way.
            table_->setItem(
                row, ColLeftOut,
                item(QString::number(f.lines_left_out + f.skipped), f.lines_left_out + f.skipped));
            table_->setItem(row, ColRms, item(figure(f.rms_error), f.rms_error));
            table_->setItem(row, ColMwRms, item(figure(f.mw_rms), f.mw_rms));
            table_->setItem(row, ColParams, item(QString::number(f.params_fitted), f.params_fitted));
            // A run without an RMS gets no point but keeps its number. If the second of three runs
            // has none, the points stand at 1 and 3.
            if (!std::isnan(f.rms_error)) {
                x.push_back(row + 1);
                y.push_back(f.rms_error);
            }
        } else {
            // Without a fit, the reason takes the place of the first figure, and the other figure
            // cells of the row stay without items.
            auto* none = item(r.fit_problem.isEmpty() ? QString("no listing") : r.fit_problem);
            none->setToolTip(r.fit_problem);
            table_->setItem(row, ColUsed, none);
        }
        auto* changes = item(r.changes.join("; "));
        changes->setToolTip(r.changes.join("\n"));
        table_->setItem(row, ColChanges, changes);
        // Selecting the row fires itemSelectionChanged, so update_buttons() can run before the
        // loop ends. It reads only runs_, already complete, and this row's Time cell, already set.
        if (r.id == selected) table_->selectRow(row);
    }
    // The last argument promises that x is already sorted, which holds because x is the row number
    // plus one and rows are visited in order.
    plot_->graph(0)->setData(x, y, true);
    plot_->rescaleAxes();
    if (!x.isEmpty()) {
        // Covers all runs with half a unit to spare, including runs without a point: 4 runs give
        // 0.5 to 4.5.
        plot_->xAxis->setRange(0.5, runs_.size() + 0.5);
        const QCPRange r = plot_->yAxis->range();
        // A tenth of the height is added at each end, so 2 to 4 becomes 1.8 to 4.2. A range
        // without height takes a tenth of its value, and at least 1e-6, so that the axis still has
        // an extent when the value is 0.
        const double pad = r.size() > 0 ? r.size() * 0.1 : std::max(std::fabs(r.lower) * 0.1, 1e-6);
        plot_->yAxis->setRange(r.lower - pad, r.upper + pad);
    }
    plot_->replot();
    caption_->setText(runs_.empty() ? QString("No runs kept beside this listing.")
                                    : QString("%1 runs kept beside this listing.").arg(runs_.size()));
    // Needed even if the selection did not change, as the selected run's has_fit or has_inputs may
    // differ in the new list.
    update_buttons();
}

// Returns the selected run's index in runs_, or -1. Selection signals can arrive while set_runs()
// is refilling, when the Time cell may be missing or hold an index from a longer list; the null
// and range tests cover both.
int RunsView::current_run() const {
    const QList<QTableWidgetItem*> picked = table_->selectedItems();
    if (picked.isEmpty()) return -1;
    const QTableWidgetItem* time = table_->item(picked.front()->row(), ColTime);
    if (!time) return -1;
    const int k = time->data(Qt::UserRole + 1).toInt();
    return k >= 0 && static_cast<std::size_t>(k) < runs_.size() ? k : -1;
}

void RunsView::set_note(const QString& text) {
    note_->setText(text);
    // An empty note is hidden, so it takes no room in the layout.
    note_->setVisible(!text.isEmpty());
}

// The two conditions are independent: a run can have inputs to restore but no fit to compare, or
// the reverse. The k >= 0 test comes first because -1 must not reach the index.
void RunsView::update_buttons() {
    const int k = current_run();
    compare_->setEnabled(k >= 0 && runs_[static_cast<std::size_t>(k)].has_fit);
    restore_->setEnabled(k >= 0 && runs_[static_cast<std::size_t>(k)].has_inputs);
}

// Takes the rows over and copies out the quantum numbers and frequency of each, so neither table
// is kept after the call and data() needs no pointer to them. Either table may be null. The
// decimals follow this listing's table, else the reference's, else 4 and 5, and are at least 1
// when a table gives them.
void LineDifferenceModel::show(const FitTable* cur, const FitTable* ref, std::vector<LineDifference> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    qn_.assign(rows_.size(), QString());
    freq_.assign(rows_.size(), std::nan(""));
    const FitTable* shown = cur ? cur : ref;
    decimals_ = shown ? std::max<int>(shown->decimals[0], 1) : 4;
    res_decimals_ = shown ? std::max<int>(shown->decimals[2], 1) : 5;
    for (std::size_t k = 0; k < rows_.size(); ++k) {
        const LineDifference& d = rows_[k];
        // A line found in this listing is described from its own table. One that is only in the
        // reference has no row here, so its numbers come from the reference by ref_row.
        const bool mine = d.row >= 0 && cur;
        const FitTable* t = mine ? cur : ref;
        const int i = mine ? d.row : d.ref_row;
        // With no usable row in the chosen table, the line keeps the blank text and NaN frequency
        // assigned above, and its other columns still show.
        if (!t || i < 0 || i >= t->rows) continue;
        // Twice table_dqn covers both states. With table_dqn 3, runs 0 to 2 form the left half of
        // the text and 3 to 5 the right. Each run is one quantum number over all rows, hence the
        // index by p first and i second.
        const int n = 2 * table_dqn(*t);
        QStringList qn;
        for (int p = 0; p < n; ++p) qn << QString::number(t->qn_run(p)[i]);
        // Upper state, then lower, as the listing writes them.
        qn_[k] = qn.mid(0, n / 2).join(' ') + QStringLiteral(" \u2190 ") + qn.mid(n / 2).join(' ');
        freq_[k] = t->mfs[static_cast<std::size_t>(i)];
    }
    endResetModel();
}

int LineDifferenceModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LineDifferenceModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Serves four roles from the arrays filled by show(), which keeps qn_ and freq_ the same length as
// rows_. The text columns answer the sort and exact roles with their display text.
QVariant LineDifferenceModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() ||
        (role != Qt::DisplayRole && role != SortRole && role != Qt::TextAlignmentRole && role != exact_role))
        return {};
    const auto k = static_cast<std::size_t>(index.row());
    const LineDifference& d = rows_[k];
    if (role == Qt::TextAlignmentRole)
        return index.column() == ColChange || index.column() == ColQn
                   ? QVariant()
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // One value, three forms: the raw double for sorting, the full text for the exact role, and
    // rounded text for display. NaN goes through unchanged when sorting, so the proxy can tell
    // rows without a number; on screen it is blank.
    const auto number = [role](double v, char format, int digits) -> QVariant {
        if (role == SortRole) return v;
        if (role == exact_role) return exact_text(v);
        return std::isnan(v) ? QString() : QString::number(v, format, digits);
    };
    switch (index.column()) {
    case ColLine:
        return role == SortRole ? QVariant(d.line) : QVariant(QString::number(d.line));
    case ColChange:
        return QString::fromUtf8(line_change_name(d.change));
    case ColQn:
        return qn_[k];
    case ColFrequency:
        return number(freq_[k], 'f', decimals_);
    case ColResidual:
        return number(d.residual, 'f', res_decimals_);
    case ColRefResidual:
        return number(d.ref_residual, 'f', res_decimals_);
    case ColDelta:
        return number(d.d_residual, 'f', res_decimals_);
    case ColDeltaUnc:
        return number(d.d_over_unc, 'f', 2);
    }
    return {};
}

// The names are indexed by column number, so they must stay in the order of the Column values.
// Sections outside the range give an invalid variant.
QVariant LineDifferenceModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const names[ColumnCount] = {"Line",
                                                   "Change",
                                                   "Quantum numbers",
                                                   "Frequency",
                                                   "Residual",
                                                   "Reference residual",
                                                   "\u0394 residual",
                                                   "\u0394 residual \u00f7 |unc.|"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(names[section]) : QVariant();
}

// Sets up three tables that show_comparison() fills: figures and parameters as plain item tables,
// lines through a sorting proxy over the model. The hub is held by reference and must outlive the
// view.
ComparisonView::ComparisonView(Hub& hub, QWidget* parent)
    : QWidget(parent), hub_(hub), caption_(new QLabel),
      figures_(make_table("comparisonFigures", {"", "This listing", "Reference", "\u0394"})),
      lines_(new QTableView), lines_model_(new LineDifferenceModel(this)),
      params_(make_table("comparisonParams",
                         {"Code", "Label", "Value", "Reference value", "\u0394", "\u0394 \u00f7 error"})) {
    setObjectName("comparisonView");
    caption_->setObjectName("comparisonCaption");
    caption_->setWordWrap(true);
    lines_->setObjectName("comparisonLines");
    auto* proxy = new FigureSortProxy(this);
    proxy->setSortRole(LineDifferenceModel::SortRole);
    proxy->setSourceModel(lines_model_);
    lines_->setModel(proxy);
    lines_->setSortingEnabled(true);
    // Enabling sorting sorts at once by the header's current section. Column -1 undoes that, so
    // the lines start in the model's own order until the user clicks a header.
    lines_->sortByColumn(-1, Qt::AscendingOrder);
    lines_->verticalHeader()->setVisible(false);
    lines_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lines_->setTabKeyNavigation(false);
    lines_->horizontalHeader()->setStretchLastSection(true);
    copy_on_copy_keys(lines_);
    params_->setSortingEnabled(false);

    auto* split = new QSplitter(Qt::Horizontal);
    auto* left = new QSplitter(Qt::Vertical);
    left->addWidget(figures_);
    left->addWidget(params_);
    split->addWidget(left);
    split->addWidget(lines_);
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(caption_);
    layout->addWidget(split, 1);

    // Both signals may report the same change. show_comparison() compares what it would show with
    // what it last showed, so a second call costs little.
    connect(&hub, &Hub::refreshed, this, [this] { show_comparison(); });
    connect(&hub.comparison(), &Comparison::changed, this, [this] { show_comparison(); });
    show_comparison();
}

// Rebuilds the caption and all three tables from the comparison and the hub's shown iteration, or
// clears them when nothing is being compared. Differences are this listing minus the reference
// throughout the figures table.
void ComparisonView::show_comparison() {
    const Comparison& c = hub_.comparison();
    const OtherListing* other = c.comparing() ? c.other() : nullptr;
    // The key of what is on show. The load count stands beside the matched pointer because an
    // address alone cannot tell that its contents were replaced. Anything new that the view
    // depends on must be added here, or a change in it will not redraw.
    const Shown now{other, c.matched(), c.matched_load(), hub_.iteration(), c.other_is_itself()};
    // The flag lets the first call through even if the state equals a fresh shown_; otherwise the
    // opening hint would not be set.
    if (shown_once_ && now == shown_) return;
    shown_once_ = true;
    shown_ = now;
    figures_->setRowCount(0);
    params_->setRowCount(0);
    if (!other) {
        caption_->setText("Compare the listing with a run (Compare with run\u2026) or another listing "
                          "(Compare with another listing\u2026) to see them side by side here.");
        lines_model_->show(nullptr, nullptr, {});
        return;
    }
    const QString name = QString::fromStdString(other->title);
    const int it = hub_.iteration();
    // A zero-based block, hence b + 1 in the caption. It is tested for being negative before it
    // indexes the iterations below.
    const int b = final_block(other->store);
    const FitTable* ref = c.reference_table();
    // The row match is used only when the matched table is the very one the hub shows. If not, cur
    // is null, no line differences are made and the three counts stay 0.
    const FitTable* cur = c.matched() == hub_.table() ? c.matched() : nullptr;
    std::vector<LineDifference> diffs;
    if (cur && ref) diffs = line_differences(*cur, *ref, c.row_match());
    int added = 0, removed = 0, changed = 0;
    // Each comparison adds 0 or 1. Lines with any other kind of change stay in the table but are
    // not counted in the caption.
    for (const LineDifference& d : diffs) {
        added += d.change == LineChange::added;
        removed += d.change == LineChange::removed;
        changed += d.change == LineChange::changed;
    }
    QString text;
    if (c.other_is_itself())
        text = QString("%1 is the listing shown: compared with itself, every difference is zero.").arg(name);
    else
        text = QString("Iteration %1 of this listing compared with iteration %2 of %3: %4 lines added, %5 "
                       "removed, %6 changed.")
                   .arg(it)
                   .arg(b + 1)
                   .arg(name)
                   .arg(added)
                   .arg(removed)
                   .arg(changed);
    caption_->setText(text);
    // Hands the differences over to the model, so they must be counted before this point.
    lines_model_->show(cur, ref, std::move(diffs));

    // The figures side by side: this listing's shown iteration, the other's outcome.
    const int ib = it - 1;
    const FitTable* shown = hub_.table();
    // An index outside the vector, such as -1 for iteration 0, gives NaN, which figure() shows as
    // a blank cell.
    const auto pick = [](const std::vector<double>& v, int k) {
        return k >= 0 && static_cast<std::size_t>(k) < v.size() ? v[static_cast<std::size_t>(k)]
                                                                : std::nan("");
    };
    // Uses the hub's table directly rather than cur, so these figures do not depend on the row
    // match being up to date.
    const ListingFigures here = figures_of(ib, shown, store_iteration(ib), pick(::rms, ib), pick(::sigma, ib),
                                           static_cast<int>(skipped_lines.size()));
    const ListingFigures there = figures_of(other->store, b);
    const struct {
        const char* name;
        double a, b;
    } rows[] = {{"RMS error", here.rms_error, there.rms_error},
                {"Microwave RMS (MHz)", here.mw_rms, there.mw_rms},
                {"Lines used", double(here.lines_used), double(there.lines_used)},
                {"Lines left out", double(here.lines_left_out + here.skipped),
                 double(there.lines_left_out + there.skipped)},
                {"Parameters fitted", double(here.params_fitted), double(there.params_fitted)}};
    figures_->setRowCount(static_cast<int>(std::size(rows)));
    for (int r = 0; r < figures_->rowCount(); ++r) {
        figures_->setItem(r, 0, item(QString::fromUtf8(rows[r].name)));
        figures_->setItem(r, 1, item(figure(rows[r].a), rows[r].a));
        figures_->setItem(r, 2, item(figure(rows[r].b), rows[r].b));
        // With 1.5 here and 2 in the reference, the cell reads -0.5. NaN on either side makes the
        // difference NaN and the cell blank.
        figures_->setItem(r, 3, item(figure(rows[r].a - rows[r].b), rows[r].a - rows[r].b));
    }

    // Without a stored iteration, the span below is empty and the parameters are compared against
    // none. Both spans point into the stores without copying, so they are good only within this
    // call.
    const IterationInfo* mine = store_iteration(ib);
    const std::span<const FitParam> cur_params =
        mine ? std::span<const FitParam>(mine->params) : std::span<const FitParam>{};
    const std::span<const FitParam> ref_params =
        b >= 0 && static_cast<std::size_t>(b) < other->store.iterations.size()
            ? std::span<const FitParam>(other->store.iterations[static_cast<std::size_t>(b)].params)
            : std::span<const FitParam>{};
    const std::vector<ParamDifference> pd = param_differences(cur_params, ref_params);
    params_->setRowCount(static_cast<int>(pd.size()));
    for (std::size_t k = 0; k < pd.size(); ++k) {
        const ParamDifference& d = pd[k];
        const int r = static_cast<int>(k);
        // A negative index means that side lacks the parameter. The null pointers then choose the
        // "not here" and "not there" texts and leave the difference text empty.
        const FitParam* p = d.cur >= 0 ? &cur_params[static_cast<std::size_t>(d.cur)] : nullptr;
        const FitParam* q = d.ref >= 0 ? &ref_params[static_cast<std::size_t>(d.ref)] : nullptr;
        params_->setItem(r, 0, item(QString::number(d.code), static_cast<double>(d.code)));
        params_->setItem(r, 1, item(QString::fromStdString(d.label)));
        params_->setItem(r, 2, item(p ? QString::fromStdString(p->written) : QString("not here"), d.value));
        params_->setItem(r, 3,
                         item(q ? QString::fromStdString(q->written) : QString("not there"), d.ref_value));
        params_->setItem(r, 4,
                         item(p && q ? QString::fromStdString(difference_text(*p, *q)) : QString(), d.diff));
        params_->setItem(r, 5, item(figure(d.diff_over_error), d.diff_over_error));
    }
    // Comes last, since the widths are measured from the cells now present.
    params_->resizeColumnsToContents();
    figures_->resizeColumnsToContents();
}

} // namespace inspect
