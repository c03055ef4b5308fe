// SPDX-License-Identifier: GPL-3.0-or-later
// The lines table beside the graph: sortable, one selection with the graph, copy and CSV.
#include "views.h"

#include "in_sight.h"
#include "lines_model.h"
#include "panel.h"
#include "save.h"
#include "table_text.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace inspect {
namespace {

class LinesTable : public QTableView {
  public:
    using QTableView::QTableView;
    std::function<void()> on_escape;

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && on_escape) {
            on_escape();
            return;
        }
        QTableView::keyPressEvent(e);
    }
};

class LinesView : public QWidget {
  public:
    explicit LinesView(Hub& hub);
    QSize sizeHint() const override { return {900, 230}; }
    int figures_width() const;

  private:
    void refreshed(bool listing_changed);
    void take_columns();
    void fit_columns();
    void show_selection(int row);
    void select_group();
    void update_count();
    void save_csv();
    std::vector<int> chosen_rows() const;

    Hub& hub_;
    LinesModel* model_;
    LinesTable* table_;
    QCheckBox* only_drawn_;
    QLabel* count_;
    bool syncing_ = false;
    bool fit_pending_ = false;         // a listing came while the table was hidden: its columns wait for it
    unsigned long long load_seen_ = 0; // the hub's load the model's table belongs to
};

LinesView::LinesView(Hub& hub) : hub_(hub) {
    setObjectName("linesView");
    model_ = new LinesModel(this);
    table_ = new LinesTable(this);
    table_->setObjectName("linesTable");
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setAlternatingRowColors(true);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    fit_columns();
    table_->horizontalHeader()->setSortIndicator(static_cast<int>(LineColumn::ratio), Qt::DescendingOrder);
    table_->setSortingEnabled(true);
    connect(table_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] { fit_columns(); });
    copy_on_copy_keys(table_);
    table_->on_escape = [this] { hub_.select(-1); };

    only_drawn_ = new QCheckBox("Only what the map draws");
    only_drawn_->setObjectName("onlyDrawnCheck");
    only_drawn_->setToolTip(
        "Show only the lines the current map settings drew; otherwise the lines held back "
        "by the threshold are greyed. In the residual plots every line is drawn.");
    count_ = new QLabel;
    count_->setObjectName("linesCount");
    // The count must not widen the window as listings grow ("100000 lines"): it takes the room left.
    count_->setSizePolicy(QSizePolicy::Ignored, count_->sizePolicy().verticalPolicy());
    auto* copy = new QPushButton("Copy");
    copy->setObjectName("copyLinesButton");
    copy->setToolTip("Copy the selected rows (all rows when none is selected) as tab-separated text with a "
                     "header row (Ctrl+C)");
    auto* save = new QPushButton("Save as CSV…");
    save->setObjectName("saveLinesButton");
    save->setToolTip("Save the lines the table shows, in its order, as a CSV file");

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(only_drawn_);
    bar->addSpacing(12);
    bar->addWidget(count_, 1);
    bar->addWidget(copy);
    bar->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(2);
    layout->addLayout(bar);
    layout->addWidget(table_, 1);

    connect(only_drawn_, &QCheckBox::toggled, this, [this](bool on) {
        model_->set_only_drawn(on);
        show_selection(hub_.selected_row());
        update_count();
    });
    connect(copy, &QPushButton::clicked, this, [this] { copy_rows(*table_); });
    connect(save, &QPushButton::clicked, this, [this] { save_csv(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { show_selection(hub_.selected_row()); });
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (syncing_ || !current.isValid()) return;
                syncing_ = true;
                hub_.select(model_->line_at(current.row()));
                syncing_ = false;
            });
    connect(&hub, &Hub::refreshed, this, [this](bool listing_changed) { refreshed(listing_changed); });
    connect(&hub, &Hub::selection_changed, this, [this](int row) {
        // After a load the hub names the new listing's row before the model holds the new table: the old
        // one is freed by then. The refresh that follows shows the selection.
        if (!syncing_ && hub_.listing_load() == load_seen_) show_selection(row);
    });
    connect(&hub.lines_columns(), &ExtraLineColumns::changed, this, [this] { take_columns(); });
    // Other views' commands on the chosen lines: in the table's context menu and on its keys.
    table_->setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto take_actions = [this] {
        for (QAction* a : hub_.lines_columns().actions())
            if (!table_->actions().contains(a)) table_->addAction(a);
    };
    take_actions();
    connect(&hub.lines_columns(), &ExtraLineColumns::actions_changed, this, take_actions);
    hub.lines_columns().chosen_rows = [view = QPointer<LinesView>(this)] {
        return view ? view->chosen_rows() : std::vector<int>{};
    };
    // Their owners go with the hub: no cell may read them after.
    connect(&hub.lines_columns(), &QObject::destroyed, this, [this] { model_->set_extra_columns({}); });
    // Fitted to the listing when the table comes into sight: measuring cells sorts the table.
    new InSightWatch(this, [this] {
        if (fit_pending_) fit_columns();
    });
    // A table made after a load shows what the others show.
    if (hub.table()) refreshed(true);
    if (hub.lines_columns().count() > 0) take_columns();
    update_count();
}

void LinesView::take_columns() {
    model_->set_extra_columns(hub_.lines_columns().columns());
    // A sort by a column that went away returns to the table's own default.
    QHeaderView* header = table_->horizontalHeader();
    if (header->sortIndicatorSection() >= model_->columnCount())
        header->setSortIndicator(static_cast<int>(LineColumn::ratio), Qt::DescendingOrder);
}

void LinesView::refreshed(bool listing_changed) {
    load_seen_ = hub_.listing_load();
    model_->refresh(hub_.table(), listing_changed);
    if (listing_changed) {
        if (in_sight(this))
            fit_columns();
        else
            fit_pending_ = true;
    }
    update_count();
}

void LinesView::fit_columns() {
    // Each column as wide as its widest text (of a sample of rows: a million lines must not be measured
    // one by one) or its title, so that the figures up to residual ÷ uncertainty fit a 1366-pixel screen.
    // Without a listing, texts of the size a listing writes stand in.
    fit_pending_ = false;
    const QFontMetrics fm = table_->fontMetrics();
    const QFontMetrics hfm = table_->horizontalHeader()->fontMetrics();
    const int digit = fm.horizontalAdvance('0');
    static const char* const stand_in[line_column_count] = {
        "999",    "18 3 15", "18 3 15", "999999.9999", "999999.99999", "-999.99999", "0.0500",
        "-999.9", "0.0500",  "0.5",     "no"};
    const int rows = model_->rowCount();
    constexpr int sampled = 400;
    const int step = std::max(1, rows / sampled);
    for (int c = 0; c < line_column_count; ++c) {
        int text = rows > 0 ? 0 : fm.horizontalAdvance(QString::fromUtf8(stand_in[c]));
        for (int r = 0; r < rows; r += step)
            text = std::max(text, fm.horizontalAdvance(model_->index(r, c).data().toString()));
        // Room for the cell's margins, and round the title for the header's.
        // The column sorted by has the sort arrow beside its title.
        const int room = (c == table_->horizontalHeader()->sortIndicatorSection() ? 4 : 2) * digit;
        int title = 0;
        for (const QString& part : model_->headerData(c, Qt::Horizontal).toString().split('\n'))
            title = std::max(title, hfm.horizontalAdvance(part) + room);
        table_->setColumnWidth(c, std::max(text + digit + 2, title));
    }
}

int LinesView::figures_width() const {
    if (fit_pending_) const_cast<LinesView*>(this)->fit_columns();
    int w = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width() + 16;
    for (int c = 0; c <= static_cast<int>(LineColumn::ratio); ++c) w += table_->columnWidth(c);
    return w;
}

void LinesView::show_selection(int row) {
    const bool was = syncing_;
    syncing_ = true;
    const int r = model_->view_row_of(row);
    QItemSelectionModel* sel = table_->selectionModel();
    if (r < 0) {
        sel->clearSelection();
        sel->clearCurrentIndex();
    } else {
        const QModelIndex at = model_->index(r, 0);
        sel->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        select_group();
        table_->scrollTo(at);
    }
    syncing_ = was;
}

void LinesView::select_group() {
    // A group of lines (hub.select_rows) shows selected as a whole, in runs of neighbouring view rows.
    const std::vector<int> rows = hub_.selected_rows();
    if (rows.size() < 2) return;
    std::vector<int> shown;
    shown.reserve(rows.size());
    for (int row : rows)
        if (const int r = model_->view_row_of(row); r >= 0) shown.push_back(r);
    std::sort(shown.begin(), shown.end());
    QItemSelection group;
    const int last = model_->columnCount() - 1;
    for (std::size_t k = 0; k < shown.size();) {
        std::size_t end = k + 1;
        while (end < shown.size() && shown[end] == shown[end - 1] + 1) ++end;
        group.select(model_->index(shown[k], 0), model_->index(shown[end - 1], last));
        k = end;
    }
    table_->selectionModel()->select(group, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void LinesView::update_count() {
    const int shown = model_->rowCount(), all = model_->line_count();
    QString text = shown == all ? QStringLiteral("%1 lines").arg(all)
                                : QStringLiteral("%1 of %2 lines").arg(shown).arg(all);
    // The records the fit skipped are no rows of the table: say so where its lines are counted.
    if (!skipped_lines.empty()) text += QStringLiteral("; %1 skipped by the fit").arg(skipped_lines.size());
    count_->setText(text);
    count_->setToolTip(skipped_lines.empty() ? QString() : skipped_text(skipped_lines));
}

std::vector<int> LinesView::chosen_rows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : table_->selectionModel()->selectedRows())
        rows.push_back(model_->line_at(i.row()));
    if (rows.empty() && hub_.selected_row() >= 0) rows.push_back(hub_.selected_row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void LinesView::save_csv() {
    save_text_as(beside_listing({"Save lines as CSV", QStringLiteral("The lines"), "*.csv", "", {}, {}},
                                QStringLiteral("-lines.csv")),
                 [this](QString&) { return table_text(*table_, ',', true); });
}

} // namespace

QWidget* make_lines_view(Hub& hub) {
    return new LinesView(hub);
}

QWidget* attach_lines(Hub& hub) {
    return make_lines_view(hub);
}

int lines_figures_width(const QWidget* view) {
    const auto* lines = dynamic_cast<const LinesView*>(view);
    return lines ? lines->figures_width() : 0;
}

} // namespace inspect
