// SPDX-License-Identifier: GPL-3.0-or-later
// The lines table's model over the store.
#include "lines_model.h"

#include "display.h"
#include "table_text.h"
#include "units.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include <algorithm>
#include <cmath>
#include <utility>

namespace inspect {

// Presents the rows of a fit table as a Qt model that can be sorted, limited to the drawn lines
// and widened by extra columns. sorted_ holds the lines in order, shown_ those that pass the
// filter, and pos_ leads back from a line to its view row. Sorting is put off: whatever upsets the
// order sets order_stale_, and take_order() sorts once a cell or a position is asked for. The row
// count comes from the drawn state, so it needs no sort. refresh() resets the model for a new
// table or listing and otherwise takes over the drawn state.
void LinesModel::refresh(const FitTable* table, bool listing_changed) {
    if (listing_changed || table != table_) {
        beginResetModel();
        table_ = table;
        const units::Kinds kinds = units::count(table);
        unit_ = QString::fromUtf8(units::of_header(kinds));
        mixed_ = kinds.both();
        take_decimals();
        order_stale_ = true;
        take_drawn();
        endResetModel();
        return;
    }
    take_drawn();
    // With the filter on, a redraw can change which lines are shown, which calls for a reset.
    // Without it the rows stay and only colours and tips can differ, so dataChanged() is enough
    // and the view keeps its selection.
    if (only_drawn_) {
        beginResetModel();
        // An order that is still stale gets its filter later, in take_order().
        if (!order_stale_) apply_filter();
        endResetModel();
    } else if (shown_count_ > 0) {
        emit dataChanged(index(0, 0), index(shown_count_ - 1, columnCount() - 1));
    }
}

namespace {

// The columns whose figures line up on the point, and a figure of each.
bool aligned_column(LineColumn c) {
    // The ratio is left out because line_cell_text() gives it two decimals in every row anyway.
    return c == LineColumn::measured || c == LineColumn::calculated || c == LineColumn::residual ||
           c == LineColumn::uncertainty || c == LineColumn::est_err || c == LineColumn::weight;
}

} // namespace

// More decimals than a listing prints: the digits of a value computed rather than read.
constexpr int max_decimals = 9;

std::vector<int> line_decimals(const FitTable& t) {
    // -1 marks a column without a common number of decimals; shown_line_text() then uses the plain
    // text of the cell.
    std::vector<int> decimals(line_column_count, -1);
    // Every row of a listing's size; of a larger table an even sample, so a load stays quick.
    constexpr int counted = 200000;
    // The division rounds down and max() keeps the step from being 0: 150000 rows give a step of
    // 1, as do 399999, while 1000000 give 5 and so 200000 rows looked at.
    const int step = std::max(1, t.rows / counted);
    for (int c = 0; c < line_column_count; ++c) {
        const auto column = static_cast<LineColumn>(c);
        if (!aligned_column(column)) continue;
        // As many as the listing printed (a figure read from it needs no more); for a table the
        // listing did not say it of, as many as its figures need, leaving out those that carry the
        // noise of arithmetic (304248.11450000001).
        const int printed = column == LineColumn::est_err  ? 4
                            : column == LineColumn::weight ? 5
                                                           : c - static_cast<int>(LineColumn::measured);
        // The four columns from measured on find their place by their distance from it, so this
        // rests on the order of LineColumn. A 0 counts as not known and sends the code to the
        // figures themselves.
        int most = t.decimals[printed];
        if (most == 0)
            for (int i = 0; i < t.rows; i += step) {
                // The weight of a line outside a blend is not shown, so it must not widen the
                // column either.
                if (column == LineColumn::weight && !t.blend_of(i)) continue;
                const int d = number_decimals(column_key(t, column, i));
                // A figure with more than max_decimals is passed over, not counted as 9: figures
                // with 1, 3 and 11 decimals give 3, and the last is then shown with 3 as well.
                if (d <= max_decimals) most = std::max(most, d);
            }
        decimals[static_cast<std::size_t>(c)] = most;
    }
    return decimals;
}

QString shown_line_text(const FitTable& t, int line, LineColumn column, const std::vector<int>& decimals) {
    const auto c = static_cast<std::size_t>(column);
    // A line outside a blend also takes this way, to get an empty weight and not a number filled
    // up with zeros.
    if (c >= decimals.size() || decimals[c] < 0 || (column == LineColumn::weight && !t.blend_of(line)))
        return line_cell_text(t, line, column, false);
    return QString::fromStdString(number_with_decimals(column_key(t, column, line), decimals[c]));
}

void LinesModel::take_decimals() {
    decimals_ = table_ ? line_decimals(*table_) : std::vector<int>(line_column_count, -1);
}

QString LinesModel::cell_text(int line, LineColumn column, bool exact) const {
    // The exact text passes by the column's decimals, so digits rounded away on the screen are
    // kept.
    if (exact) return line_cell_text(*table_, line, column, true);
    return shown_line_text(*table_, line, column, decimals_);
}

// Sorts each row into drawn, held back or not drawn, going by the global state of the last redraw.
// Entries with a row outside the table are skipped, since state_ has one place per row.
void LinesModel::take_drawn() {
    const std::size_t n = table_ ? static_cast<std::size_t>(table_->rows) : 0;
    state_.assign(n, not_drawn);
    map_mode_ = drawn.mode == mode_map;
    for (const DrawnItem& it : drawn.items)
        if (it.row >= 0 && static_cast<std::size_t>(it.row) < n)
            state_[static_cast<std::size_t>(it.row)] = drawn_now;
    // Held rows are entered after the drawn ones, so a row found in both lists ends as held back
    // and does not count as drawn.
    for (int row : drawn.held)
        if (row >= 0 && static_cast<std::size_t>(row) < n) state_[static_cast<std::size_t>(row)] = held_back;
    drawn_count_ = static_cast<int>(std::count(state_.begin(), state_.end(), drawn_now));
    // rowCount() answers from this number before any sorting, so it has to equal the number of
    // lines apply_filter() will let through. Counting states and not items makes a row drawn twice
    // count once.
    shown_count_ = only_drawn_ ? drawn_count_ : static_cast<int>(n);
}

// Sorts on first need. data() and view_row_of() call this before they read shown_ or pos_, which
// may still belong to an earlier table or order while order_stale_ is set.
void LinesModel::take_order() const {
    if (!order_stale_) return;
    sorted_ = ordered_rows();
    order_stale_ = false;
    apply_filter();
}

void LinesModel::apply_filter() const {
    shown_.clear();
    pos_.assign(table_ ? static_cast<std::size_t>(table_->rows) : 0, -1);
    for (int line : sorted_) {
        if (only_drawn_ && state_[static_cast<std::size_t>(line)] != drawn_now) continue;
        pos_[static_cast<std::size_t>(line)] = static_cast<int>(shown_.size());
        shown_.push_back(line);
    }
}

void LinesModel::set_only_drawn(bool on) {
    if (on == only_drawn_) return;
    beginResetModel();
    only_drawn_ = on;
    shown_count_ = only_drawn_ ? drawn_count_ : line_count();
    // The filter does not touch the order, so switching it goes over sorted_ again without a new
    // sort.
    if (!order_stale_) apply_filter();
    endResetModel();
}

// Gives -1 both for a line outside the table and for one the filter hides.
int LinesModel::view_row_of(int line) const {
    if (line < 0 || line >= line_count()) return -1;
    take_order();
    return static_cast<std::size_t>(line) < pos_.size() ? pos_[static_cast<std::size_t>(line)] : -1;
}

int LinesModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : shown_count_;
}

int LinesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : line_column_count + static_cast<int>(extra_.size());
}

QString LinesModel::column_title(LineColumn column, const QString& unit) {
    const auto with_unit = [&unit](const char* name) { return QStringLiteral("%1 (%2)").arg(name, unit); };
    switch (column) {
    case LineColumn::row:
        return "Line";
    case LineColumn::upper:
        return "Upper";
    case LineColumn::lower:
        return "Lower";
    case LineColumn::measured:
        return with_unit("Measured");
    case LineColumn::calculated:
        return with_unit("Calculated");
    case LineColumn::residual:
        return with_unit("Residual");
    case LineColumn::uncertainty:
        return with_unit("Uncertainty");
    case LineColumn::ratio:
        return "Residual ÷ unc.";
    case LineColumn::est_err:
        return with_unit("Est. error");
    case LineColumn::weight:
        return "Blend weight";
    case LineColumn::used:
        return "Used in fit";
    }
    return {};
}

QString line_cell_text(const FitTable& t, int line, LineColumn column, bool exact) {
    const auto i = static_cast<std::size_t>(line);
    const auto num = [](double v) { return exact_text(v); };
    switch (column) {
    case LineColumn::row:
        return QString::number(t.line_number(line));
    case LineColumn::upper:
        return QString::fromStdString(quantum_numbers(t, line, true));
    case LineColumn::lower:
        return QString::fromStdString(quantum_numbers(t, line, false));
    case LineColumn::measured:
        return num(t.mfs[i]);
    case LineColumn::calculated:
        return num(t.cfs[i]);
    case LineColumn::residual:
        return num(t.res[i]);
    case LineColumn::uncertainty:
        return num(t.unc[i]);
    case LineColumn::ratio: {
        const double r = row_ratio(t, line);
        // NaN means there is no ratio: the screen shows a dash, the exact text stays empty so that
        // no sign ends up among numbers.
        if (std::isnan(r)) return exact ? QString() : QStringLiteral("—");
        // Two decimals for every ratio, so that the column lines up on the point.
        return exact ? num(r) : QString::number(r, 'f', 2);
    }
    case LineColumn::est_err:
        return num(row_est_err(t, line));
    case LineColumn::weight:
        return t.blend_of(line) ? num(t.weight(line)) : QString();
    case LineColumn::used:
        return row_excluded(t, line) ? "no" : "yes";
    }
    return {};
}

QVariant LinesModel::data(const QModelIndex& index, int role) const {
    if (!table_ || !index.isValid() || index.row() >= shown_count_) return {};
    // Has to come before shown_ is read: after a reset the row count is already new while shown_
    // may still be the old one.
    take_order();
    const int line = shown_[static_cast<std::size_t>(index.row())];
    // Asked before the columns are split, because section_text() and extra_background() each deal
    // with the table's own columns and the added ones.
    if (role == exact_role) return section_text(line, index.column(), true);
    if (role == Qt::BackgroundRole) return extra_background(line, index.column());
    if (index.column() >= line_column_count) {
        const ExtraLineColumn& e = extra_[static_cast<std::size_t>(index.column() - line_column_count)];
        if (role == Qt::DisplayRole) return section_text(line, index.column(), false);
        if (role == Qt::TextAlignmentRole)
            return e.text ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                          : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (role == Qt::ToolTipRole) {
            // The cell's own tip takes precedence; if it is missing or empty, the notes on the
            // whole row are shown.
            if (e.cell_tip) {
                const QString tip = e.cell_tip(line);
                if (!tip.isEmpty()) return tip;
            }
            const QString notes = extra_notes(line);
            // Drops the line break that extra_notes() puts before its first note, as nothing
            // stands above it here.
            return notes.isEmpty() ? QVariant() : QVariant(notes.mid(1));
        }
        if (role == Qt::ForegroundRole && e.colour) return e.colour(line);
        return {};
    }
    const auto column = static_cast<LineColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cell_text(line, column, false);
    case Qt::TextAlignmentRole:
        return column == LineColumn::upper || column == LineColumn::lower || column == LineColumn::used
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (map_mode_ && state_[static_cast<std::size_t>(line)] == held_back)
            return QBrush(QColor(150, 150, 150));
        return {};
    case Qt::FontRole:
        if (column == LineColumn::used && row_excluded(*table_, line)) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::ToolTipRole: {
        // The tip opens with the number and its unit only where the column has one. The unit is
        // the row's own, which in a mixed table can differ from the one in the header.
        const bool figure = column == LineColumn::measured || column == LineColumn::calculated ||
                            column == LineColumn::residual || column == LineColumn::uncertainty ||
                            column == LineColumn::est_err;
        QString tip = figure ? QStringLiteral("%1 %2\n").arg(cell_text(line, column, false),
                                                             QString::fromUtf8(units::of_row(*table_, line)))
                             : QString();
        tip += units::infrared(*table_, line)
                   ? QStringLiteral("Infrared line: its frequencies, residual, uncertainty and "
                                    "errors are in cm\u207B\u00B9")
                   : QStringLiteral("Microwave line: its frequencies, residual, uncertainty and "
                                    "errors are in MHz");
        if (map_mode_ && state_[static_cast<std::size_t>(line)] == held_back)
            tip +=
                QStringLiteral("\nHeld back by the map: by its threshold, or a bubble the graph cannot show");
        if (map_mode_ && state_[static_cast<std::size_t>(line)] == not_drawn)
            tip += QStringLiteral("\nNot drawn: left out by the map's change filters, or uncertainty 0");
        return tip + extra_notes(line);
    }
    default:
        return {};
    }
}

QVariant LinesModel::extra_background(int line, int section) const {
    // A column's own flag on its cell comes before what the row's flags say.
    int level = 0;
    const int own = section - line_column_count;
    if (own >= 0 && own < static_cast<int>(extra_.size()) && extra_[static_cast<std::size_t>(own)].flag)
        level = extra_[static_cast<std::size_t>(own)].flag(line);
    // Without a flag of its own the cell takes the highest level among the columns that flag whole
    // rows: levels 1 and 3 give 3.
    if (level <= 0)
        for (const ExtraLineColumn& e : extra_)
            if (e.flag && e.flag_row) level = std::max(level, e.flag(line));
    switch (level) {
    case 1:
        return QBrush(QColor(255, 236, 170));
    case 2:
        return QBrush(QColor(255, 190, 180));
    case 3:
        return QBrush(QColor(200, 225, 255));
    // Levels outside 1 to 3 leave the usual background.
    default:
        return {};
    }
}

// Gathers the row notes of the added columns. Each begins with a line break, so that the result
// can be appended to a tip as it is; without notes it is empty.
QString LinesModel::extra_notes(int line) const {
    QString notes;
    for (const ExtraLineColumn& e : extra_)
        if (e.row_tip) {
            const QString n = e.row_tip(line);
            if (!n.isEmpty()) notes += "\n" + n;
        }
    return notes;
}

QVariant LinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == exact_role) return section_title(section);
    if (section >= line_column_count) {
        const ExtraLineColumn& e = extra_[static_cast<std::size_t>(section - line_column_count)];
        if (role == Qt::DisplayRole) return e.title;
        if (role == Qt::ToolTipRole) return e.tip;
        return {};
    }
    const auto column = static_cast<LineColumn>(section);
    // The unit on a line of its own keeps the figures' columns narrow (copies join the lines again).
    if (role == Qt::DisplayRole) {
        if (column == LineColumn::ratio) return QStringLiteral("Residual\n\u00f7 unc.");
        // Breaks the title before its unit: with MHz, "Measured (MHz)" becomes "Measured" above
        // "(MHz)", while "Blend weight" has no unit and stays on one line.
        QString title = column_title(column, unit_).replace(" (" + unit_, "\n(" + unit_);
        // A table of both kinds: the numbers of its infrared rows are not in the header's MHz.
        if (mixed_) title.replace("\n(" + unit_ + ")", "\n(" + unit_ + "; IR cm\u207B\u00B9)");
        return title;
    }
    if (role == Qt::ToolTipRole) {
        // A table of both kinds names its one unit in the header: say the other's here.
        const auto figure = [this](const char* tip) {
            return mixed_ ? QStringLiteral("%1; in MHz, for infrared lines in cm\u207B\u00B9").arg(tip)
                          : QString::fromUtf8(tip);
        };
        switch (column) {
        case LineColumn::row:
            return "The line's number in the listing, its record in the fit's input file (the same line in "
                   "every iteration)";
        case LineColumn::upper:
            return "Upper-state quantum numbers";
        case LineColumn::lower:
            return "Lower-state quantum numbers";
        case LineColumn::measured:
            return figure("Measured frequency");
        case LineColumn::calculated:
            return figure("Calculated frequency (for a blend, the blend's average)");
        case LineColumn::residual:
            return figure("Measured minus calculated (for a blend, the blend's average)");
        case LineColumn::uncertainty:
            return figure(
                "Experimental uncertainty: positive for microwave lines, negative for infrared lines");
        case LineColumn::ratio:
            return "Residual divided by the size of the uncertainty (an infrared line's is negative); sorts "
                   "by its size, sign ignored";
        case LineColumn::est_err:
            return figure("The fit's estimated error of the calculated frequency");
        case LineColumn::weight:
            return "Weight of the line in its blend (blank: not a blend)";
        case LineColumn::used:
            return "\"no\" where the listing says NEXT LINE NOT USED IN FIT (on every row of a rejected "
                   "blend)";
        default:
            return {};
        }
    }
    return {};
}

void LinesModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnCount()) return;
    beginResetModel();
    // Either an added column is the sort key, by its index in extra_, or this is -1 and
    // sort_column_ holds.
    sort_extra_ = column >= line_column_count ? column - line_column_count : -1;
    if (sort_extra_ < 0) sort_column_ = static_cast<LineColumn>(column);
    descending_ = order == Qt::DescendingOrder;
    // Nothing is sorted here; the reset makes the view ask for its cells again, and the first of
    // them brings the new order.
    order_stale_ = true;
    endResetModel();
}

std::vector<int> LinesModel::ordered_rows() const {
    if (!table_) return {};
    if (sort_extra_ < 0) return order_rows(*table_, sort_column_, descending_);
    const ExtraLineColumn& e = extra_[static_cast<std::size_t>(sort_extra_)];
    if (e.text) {
        // Words in their order, rows without any last either way; equal ones keep row order.
        std::vector<QString> texts(static_cast<std::size_t>(table_->rows));
        // The texts are fetched once per row beforehand, since the comparison below runs many
        // times per row and e.text may have to build its string.
        for (int i = 0; i < table_->rows; ++i) texts[static_cast<std::size_t>(i)] = e.text(i);
        std::vector<int> rows(texts.size());
        for (int i = 0; i < table_->rows; ++i) rows[static_cast<std::size_t>(i)] = i;
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const QString &x = texts[static_cast<std::size_t>(a)], &y = texts[static_cast<std::size_t>(b)];
            if (x.isEmpty() != y.isEmpty()) return y.isEmpty();
            // Descending order swaps the two texts instead of negating the result. Equal texts
            // must compare as false either way, or the ordering would not be strict as
            // std::stable_sort requires.
            return descending_ ? QString::localeAwareCompare(y, x) < 0
                               : QString::localeAwareCompare(x, y) < 0;
        });
        return rows;
    }
    // Figures are sorted by size with the sign ignored, so -3 ranks above 2.
    return order_by_key(
        table_->rows, [&e](int i) { return std::fabs(e.value(i)); }, descending_);
}

void LinesModel::set_extra_columns(std::vector<ExtraLineColumn> columns) {
    beginResetModel();
    extra_ = std::move(columns);
    // The column sorted by is gone, as when sort_extra_ is 1 and one column is left. The order
    // then falls back to the ratio, largest first. A sort_extra_ of -1 does not come in here, even
    // with no columns at all.
    if (sort_extra_ >= static_cast<int>(extra_.size())) {
        sort_extra_ = -1;
        sort_column_ = LineColumn::ratio;
        descending_ = true;
        order_stale_ = true;
    }
    // An added column's figures are new; the table's own order stays as it is.
    if (sort_extra_ >= 0) order_stale_ = true;
    endResetModel();
}

QString LinesModel::section_title(int section) const {
    if (section < line_column_count) return column_title(static_cast<LineColumn>(section), unit_);
    return extra_[static_cast<std::size_t>(section - line_column_count)].title;
}

QString LinesModel::section_text(int line, int section, bool exact) const {
    if (section < line_column_count) return cell_text(line, static_cast<LineColumn>(section), exact);
    const ExtraLineColumn& e = extra_[static_cast<std::size_t>(section - line_column_count)];
    // A text column reads the same in both forms; value is used only for columns without a text
    // function.
    if (e.text) return e.text(line);
    const double v = e.value(line);
    if (std::isnan(v)) return exact ? QString() : QStringLiteral("—");
    if (exact) return exact_text(v);
    // A negative number of decimals asks for six significant digits: 0.000123456789 is shown as
    // 0.000123457.
    return e.decimals < 0 ? QString::number(v, 'g', 6) : QString::number(v, 'f', e.decimals);
}

} // namespace inspect
