// SPDX-License-Identifier: GPL-3.0-or-later
// The parameters model and tab: states, changes, the reference iteration, copy and CSV.
#include "params_view.h"

#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "fit_figures.h"
#include "lines_order.h"
#include "save.h"

namespace inspect {

namespace {

// Stands for a figure that cannot be formed. ratio() shows it as an empty cell, and
// FigureSortProxy keeps it at the end of the table.
constexpr double no_value = std::numeric_limits<double>::quiet_NaN();

// A tooltip's figure, with the digits the Change column shows.
QString number(double v) {
    return inspect::exact_text(v);
}

// Ratios read best with two decimals; huge ones in exponent form.
QString ratio(double v) {
    // NaN and infinity are settled first, as neither can be formatted as a ratio. Below 100000 two
    // decimals are kept, where a value such as -0.001 rounds to "-0.00" and its sign has to go;
    // 250000 becomes "2.5e+05".
    if (std::isnan(v)) return {};
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    return std::fabs(v) < 1e5
               ? QString::fromStdString(without_negative_zero(QString::number(v, 'f', 2).toStdString()))
               : QString::number(v, 'g', 3);
}

// A row whose numbers the listing does not hold as numbers ("nan", "*****", a row cut short).
constexpr const char* not_a_number_text = "not a number in the listing";

// The wording of the CSV's state column. csv() asks for it only when the row's numbers could be
// read.
const char* state_text(ParamState s) {
    switch (s) {
    case ParamState::moving:
        return "not converged";
    case ParamState::fixed:
        return "fixed";
    case ParamState::converged:
        break;
    }
    return "converged";
}

} // namespace

// Replaces the whole content inside a model reset, so views drop their old indexes. Both lists are
// copied, and the caller's spans need not outlive the call.
void ParamsModel::show(std::span<const FitParam> cur, int iteration, std::span<const FitParam> ref,
                       int reference, bool compare) {
    beginResetModel();
    cur_.assign(cur.begin(), cur.end());
    ref_.assign(ref.begin(), ref.end());
    // Matching and naming work on the copies, so they must come after both assignments. match_
    // gives, for a row of cur_, its partner's index in ref_, or a negative number for none.
    match_ = match_params(cur_, ref_);
    names_ = param_names(cur_);
    iteration_ = iteration;
    reference_ = reference;
    compare_ = compare;
    endResetModel();
    // Several headers carry the iteration numbers, so they have to be read again as well.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

// Null when the parameter has no partner in the reference iteration. The pointer leads into ref_
// and lasts until the next show(). The row must exist, as nothing is checked here.
const FitParam* ParamsModel::reference_of(int row) const {
    const int k = match_[static_cast<std::size_t>(row)];
    return k < 0 ? nullptr : &ref_[static_cast<std::size_t>(k)];
}

// Current value minus reference value: 10.5 against 10.2 gives 0.3. Without a partner the result
// is NaN, which also passes through the division in difference_over_error().
double ParamsModel::difference(int row) const {
    const FitParam* r = reference_of(row);
    return r ? param(row).value - r->value : no_value;
}

// Uses the error of the current iteration, not of the reference: a difference of 0.3 with an error
// of 0.1 gives 3. A fixed parameter has error 0 and gets no value instead of an infinite one.
double ParamsModel::difference_over_error(int row) const {
    const double e = param(row).error;
    return e == 0 ? no_value : difference(row) / e;
}

// The table is flat, so a valid parent, which would be a cell, has no rows below it.
int ParamsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(cur_.size());
}

int ParamsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Each cell is answered in up to three forms: text for display, full digits for copying and plain
// values for sorting. A change to one column usually needs a look at all three switches.
QVariant ParamsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int row = index.row();
    const FitParam& p = param(row);
    const ParamState state = param_state(p);
    const FitParam* r = reference_of(row);
    switch (role) {
    case inspect::exact_role:
        // Copies take every digit of the figures the table rounds; the rest as shown.
        if (p.not_a_number) return {};
        switch (index.column()) {
        case ColChangeErr:
            // A fixed parameter has no error to divide by, so no exact figure is given, and the
            // table shows "fixed" instead.
            return state == ParamState::fixed ? QVariant() : inspect::exact_text(change_over_error(p));
        case ColDiff:
            return r && !r->not_a_number ? inspect::exact_text(difference(row)) : QVariant();
        case ColDiffErr:
            return inspect::exact_text(difference_over_error(row));
        default:
            return {};
        }
    case Qt::DisplayRole:
        // A row whose numbers could not be read keeps its index, label, code and reference. The
        // Value column carries the notice and the remaining columns stay blank, so no figure is
        // worked out from unread numbers.
        if (p.not_a_number && index.column() != ColIndex && index.column() != ColLabel &&
            index.column() != ColCode && index.column() != ColReference)
            return index.column() == ColValue ? QString(not_a_number_text) : QString();
        switch (index.column()) {
        case ColIndex:
            return p.index;
        case ColLabel:
            // Shows the name from param_names(), while sorting and the CSV use the parameter's
            // plain label.
            return QString::fromStdString(names_[static_cast<std::size_t>(row)]);
        case ColCode:
            return QString::number(p.code);
        case ColValue:
            return QString::fromStdString(p.written);
        case ColChange:
            // The listing's "-0.00000" is no change: 0, as a change that rounds to nothing anywhere else.
            return QString::fromStdString(without_negative_zero(exact_number(p.change)));
        case ColChangeErr:
            return state == ParamState::fixed ? QString("fixed") : ratio(change_over_error(p));
        case ColReference:
            if (r && r->not_a_number) return QString(not_a_number_text);
            return r ? QString::fromStdString(r->written) : QString();
        case ColDiff:
            return r && !r->not_a_number ? QString::fromStdString(difference_text(p, *r)) : QString();
        case ColDiffErr:
            return ratio(difference_over_error(row));
        default:
            return {};
        }
    // Numbers are returned as numbers, so that 9 sorts before 10; as text, "10" would come first.
    // The label is the one string, and FigureSortProxy compares it as text.
    case SortRole:
        switch (index.column()) {
        case ColIndex:
            return p.index;
        case ColLabel:
            return QString::fromStdString(p.label);
        case ColCode:
            return static_cast<double>(p.code);
        case ColValue:
            return p.value;
        case ColChange:
            return p.change;
        case ColChangeErr:
            // Sorted by magnitude, so a ratio of -3 ranks above 2 and the least converged
            // parameters gather at one end. The difference over error below is treated the same
            // way, while the plain change and difference keep their sign.
            return std::fabs(change_over_error(p));
        case ColReference:
            return r ? r->value : no_value;
        case ColDiff:
            return difference(row);
        case ColDiffErr:
            return std::fabs(difference_over_error(row));
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        if (index.column() == ColLabel) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // Tested before the state, since a state worked out from unread numbers must not shade the
        // row.
        if (p.not_a_number) return {};
        if (state == ParamState::moving) return QColor(255, 226, 180);
        return {};
    case Qt::ForegroundRole:
        if (state == ParamState::fixed) return QColor(128, 128, 128);
        return {};
    case Qt::ToolTipRole:
        // The first test has to be this one: the texts below quote the change and the error, which
        // such a row does not have.
        if (p.not_a_number)
            return QString("The listing holds no number here: \"%1\"").arg(QString::fromStdString(p.written));
        if (state == ParamState::moving)
            return QString("Not yet converged: |change| %1 exceeds the error %2")
                .arg(number(std::fabs(p.change)), number(p.error));
        if (state == ParamState::fixed)
            return QString("Fixed: the fit did not vary this parameter (error 0)");
        return QString("Converged: |change| %1 within the error %2")
            .arg(number(std::fabs(p.change)), number(p.error));
    default:
        return {};
    }
}

QVariant ParamsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
    // Tooltips are answered here for the columns that need explaining; an invalid value leaves the
    // others without one. Roles other than this and the display role end at the test further down.
    if (role == Qt::ToolTipRole) {
        switch (section) {
        case ColValue:
            return QString("Value with its error in units of the last digit, as the listing writes it");
        case ColChangeErr:
            return QString("The change this iteration in units of the parameter's error; rows where it "
                           "exceeds 1 have not converged and are shaded");
        case ColReference:
            return QString("The value in iteration %1").arg(reference_);
        case ColDiff:
            return QString("Value in iteration %1 minus value in iteration %2")
                .arg(iteration_)
                .arg(reference_);
        case ColDiffErr:
            return QString("That difference in units of iteration %1's error").arg(iteration_);
        default:
            return {};
        }
    }
    if (role != Qt::DisplayRole) return {};
    switch (section) {
    case ColIndex:
        return QString("#");
    case ColLabel:
        return QString("Parameter");
    case ColCode:
        return QString("Code");
    case ColValue:
        return QString("Value\n(error)");
    case ColChange:
        return QString("Change");
    case ColChangeErr:
        return QString("Change\n\u00f7 error");
    case ColReference:
        // The reference iteration is part of the header text, which is why show() announces a
        // header change.
        return QString("Iteration %1").arg(reference_);
    case ColDiff:
        return QString("\u0394 vs %1").arg(reference_);
    case ColDiffErr:
        return QString("\u0394\n\u00f7 error");
    default:
        return {};
    }
}

// Takes rows of this model, not of the sorted view, and writes them in the order given. The title
// line and the fields below are two separate lists of 14 columns, so a column added to one must be
// added at the same place in the other.
QString ParamsModel::csv(const std::vector<int>& order) const {
    using inspect::csv_field;
    const auto csv_number = [](double v) { return inspect::exact_text(v); };
    QString out = "iteration,index,code,label,written,value,error,change,change_over_error,state,"
                  "reference_iteration,reference_value,difference,difference_over_error\n";
    for (int row : order) {
        const FitParam& p = param(row);
        const FitParam* r = reference_of(row);
        QStringList f;
        // Label and written value are text from the listing and go through csv_field. Without a
        // partner the reference value is left empty. The comparison columns are written even while
        // the table hides them.
        f << QString::number(iteration_) << QString::number(p.index) << QString::number(p.code)
          << csv_field(QString::fromStdString(p.label)) << csv_field(QString::fromStdString(p.written))
          << csv_number(p.value) << csv_number(p.error) << csv_number(p.change)
          << csv_number(change_over_error(p))
          << (p.not_a_number ? not_a_number_text : state_text(param_state(p))) << QString::number(reference_)
          << (r ? csv_number(r->value) : QString()) << csv_number(difference(row))
          << csv_number(difference_over_error(row));
        out += f.join(',') + '\n';
    }
    return out;
}

bool FigureSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    // Both values come through the sort role, so the comparison sees unrounded numbers and not the
    // text in the cells.
    const QVariant a = left.data(sortRole()), b = right.data(sortRole());
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
    const double x = a.toDouble(), y = b.toDouble();
    // Rows without a number go last whichever way the column is sorted.
    const bool ascending = sortOrder() == Qt::AscendingOrder;
    // Qt sorts descending by calling this with the arguments swapped, so NaN has to count as the
    // largest value when ascending and the smallest when descending. Ascending, 5 is less than
    // NaN; descending, NaN is less than 5; either way it ends up last. Two NaNs are never less
    // than each other, as a sort requires.
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) ? !ascending && !std::isnan(y) : ascending;
    if (x != y) return x < y;
    // Equal figures fall back to their listing order, so the result is the same on each sort.
    return left.row() < right.row();
}

ParamsView::ParamsView(QWidget* parent)
    : QWidget(parent), model_(new ParamsModel(this)), proxy_(new FigureSortProxy(this)),
      table_(new CopyTableView(this)), caption_(new QLabel(this)), copy_(new QPushButton("Copy", this)),
      save_(new QPushButton("Save CSV\u2026", this)) {
    setObjectName("parametersView");
    proxy_->setSourceModel(model_);
    proxy_->setSortRole(ParamsModel::SortRole);
    table_->setObjectName("parametersTable");
    table_->setModel(proxy_);
    // Turning sorting on sorts at once by the header's current column, so the call that sets
    // column -1 has to come after it.
    table_->setSortingEnabled(true);
    table_->sortByColumn(-1, Qt::AscendingOrder); // listing order until the user sorts
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(false);
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(false);
    // Both comparison columns start hidden; show_iteration() switches them together with
    // `compare`.
    table_->setColumnHidden(ParamsModel::ColDiff, true);
    table_->setColumnHidden(ParamsModel::ColDiffErr, true);
    caption_->setObjectName("parametersCaption");
    caption_->setWordWrap(true);
    copy_->setToolTip(
        "Copy the selected rows (all rows when none is selected) as tab-separated text (Ctrl+C)");
    save_->setToolTip("Save the parameters of this iteration as a CSV file");
    save_->setObjectName("saveParametersButton");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(caption_, 1);
    buttons->addWidget(copy_);
    buttons->addWidget(save_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(buttons);
    layout->addWidget(table_, 1);

    connect(copy_, &QPushButton::clicked, this, [this] { inspect::copy_rows(*table_); });
    // The text is passed as a function, so csv() uses the iteration and sort order in force when
    // it is called, not those at the time of connecting.
    connect(save_, &QPushButton::clicked, this, [this] {
        inspect::save_text_as(
            inspect::beside_listing(
                {"Save parameters as CSV", QStringLiteral("The parameters"), "*.csv", "", {}, {}},
                QStringLiteral("-params.csv")),
            [this](QString&) { return csv(); });
    });
    // Runs the empty case through the normal path, which gives the caption its "No listing
    // loaded." text.
    show_iteration({}, 0, 0, false);
}

void ParamsView::show_iteration(std::span<const IterationInfo> its, int iteration, int reference,
                                bool compare) {
    // Iterations count from 1 and the span from 0, so iteration 3 is its[2]. Any number outside
    // the span gives null.
    const auto at = [&](int k) -> const IterationInfo* {
        return k >= 1 && static_cast<std::size_t>(k) <= its.size() ? &its[static_cast<std::size_t>(k - 1)]
                                                                   : nullptr;
    };
    // Without a comparison the reference column still shows something: the values of iteration 1.
    if (!compare) reference = 1;
    const IterationInfo* cur = at(iteration);
    const IterationInfo* ref = at(reference);
    // A missing iteration becomes an empty list, which clears the table or leaves its rows without
    // partners.
    model_->show(cur ? std::span<const FitParam>(cur->params) : std::span<const FitParam>{}, iteration,
                 ref ? std::span<const FitParam>(ref->params) : std::span<const FitParam>{}, reference,
                 compare);
    table_->setColumnHidden(ParamsModel::ColDiff, !compare);
    table_->setColumnHidden(ParamsModel::ColDiffErr, !compare);

    QString text;
    // An empty listing is tested first; otherwise the next branch would report an iteration
    // outside "1..0".
    if (its.empty())
        text = "No listing loaded.";
    else if (!cur)
        text = QString("Iteration %1 is outside 1..%2.").arg(iteration).arg(its.size());
    else if (cur->params.empty())
        text = QString("Iteration %1 lists no parameters.").arg(iteration);
    else {
        int moving = 0, fixed = 0, unread = 0;
        for (const FitParam& p : cur->params) {
            const ParamState s = param_state(p);
            // The flags add up as 0 or 1. Unread rows are kept out of the other two counts, so
            // with 12 parameters, 2 moving, 4 fixed and 1 unread, the remaining 5 have converged.
            unread += p.not_a_number;
            moving += !p.not_a_number && s == ParamState::moving;
            fixed += !p.not_a_number && s == ParamState::fixed;
        }
        text = QString("Iteration %1: %2 parameters, %3 not converged (shaded), %4 fixed")
                   .arg(iteration)
                   .arg(cur->params.size())
                   .arg(moving)
                   .arg(fixed);
        if (unread > 0) text += QString(", %1 %2").arg(unread).arg(not_a_number_text);
        if (compare) text += QString(", compared with iteration %1").arg(reference);
    }
    caption_->setText(text);
}

// Writes all rows in the order on screen, whatever is selected. The proxy's rows are mapped back
// because the model counts in listing order: if the table shows listing rows 2, 0, 1 from the top,
// `order` is {2, 0, 1}.
QString ParamsView::csv() const {
    std::vector<int> order;
    for (int r = 0; r < proxy_->rowCount(); ++r)
        order.push_back(proxy_->mapToSource(proxy_->index(r, 0)).row());
    return model_->csv(order);
}

} // namespace inspect
