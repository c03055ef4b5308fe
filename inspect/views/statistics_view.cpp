// SPDX-License-Identifier: GPL-3.0-or-later
// The Statistics view: a key chooser, a table of the shown iteration's groups, and their lines selected
// in the lines table and ringed on the graph.
#include "statistics_view.h"

#include "steer.h"

#include "display.h"
#include "fit_figures.h"
#include "host.h"
#include "hub.h"
#include "in_sight.h"
#include "marks.h"
#include "panel.h"
#include "save.h"
#include "statistics.h"
#include "table_text.h"
#include "units.h"
#include "views.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <qcustomplot.h>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace inspect {
namespace {

using stats::Group;
using stats::GroupKey;
using stats::Key;

enum Column { ColGroup, ColUsed, ColLeftOut, ColMean, ColRms, ColNorm, ColWorst, ColFreq, FixedColumns };

// As the listing prints it: "-0.0000000" reads as 0.
QString fixed(double v, int decimals) {
    return QString::fromStdString(without_negative_zero(QString::number(v, 'f', decimals).toStdString()));
}

class StatisticsModel : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    void show(std::vector<Group> groups, int dqn, bool both_kinds) {
        beginResetModel();
        groups_ = std::move(groups);
        dqn_ = dqn;
        both_ = both_kinds;
        endResetModel();
    }
    const std::vector<Group>& groups() const { return groups_; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(groups_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : FixedColumns + dqn_;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const Group& g = groups_[static_cast<std::size_t>(index.row())];
        const bool exact = role == exact_role;
        if (role == Qt::TextAlignmentRole)
            return index.column() == ColGroup ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                              : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (role == Qt::ToolTipRole && index.column() == ColWorst && g.worst_line > 0)
            return QStringLiteral("Line %1: residual ÷ |uncertainty| %2")
                .arg(g.worst_line)
                .arg(fixed(g.worst_norm, 3));
        if (role != Qt::DisplayRole && !exact) return {};
        const auto num = [&](double v, int decimals) {
            return std::isnan(v) ? QString() : exact ? exact_text(v) : fixed(v, decimals);
        };
        // Microwave and infrared figures do not add: a group of both shows each in its unit.
        const auto kinds = [&](double mw, double ir) -> QString {
            const bool m = g.mw.used > 0, i = g.ir.used > 0;
            if (!m && !i) return {};
            if (!both_) return num(m ? mw : ir, m ? 6 : 7);
            QStringList parts;
            if (m) parts << num(mw, 6) + " " + units::mhz;
            if (i) parts << num(ir, 7) + " " + QString::fromUtf8(units::wavenumber);
            return parts.join("; ");
        };
        const auto span = [&](double lo, double hi, int decimals) {
            return num(lo, decimals) + (exact ? QStringLiteral("..") : QStringLiteral("–")) +
                   num(hi, decimals);
        };
        switch (index.column()) {
        case ColGroup:
            return g.name.empty() && !exact ? QStringLiteral("(no comment)") : QString::fromStdString(g.name);
        case ColUsed:
            return g.used;
        case ColLeftOut:
            return g.left_out;
        case ColMean:
            return kinds(g.mw.mean(), g.ir.mean());
        case ColRms:
            return kinds(g.mw.rms(), g.ir.rms());
        case ColNorm:
            return num(g.rms_norm(), 5);
        case ColWorst:
            return g.worst_line > 0 ? QVariant(g.worst_line) : QVariant(QString());
        case ColFreq: {
            QStringList parts;
            if (g.has_mhz)
                parts << span(g.mhz_min, g.mhz_max, 4) + (both_ ? QString(" ") + units::mhz : QString());
            if (g.has_cm)
                parts << span(g.cm_min, g.cm_max, 5) +
                             (both_ || !g.has_mhz ? " " + QString::fromUtf8(units::wavenumber) : QString());
            return parts.join("; ");
        }
        default: {
            const std::size_t p = static_cast<std::size_t>(index.column() - FixedColumns);
            if (p >= g.qn_min.size()) return QString();
            if (g.qn_min[p] == g.qn_max[p]) return QString::number(g.qn_min[p]);
            return QStringLiteral("%1%2%3").arg(g.qn_min[p]).arg(exact ? ".." : "–").arg(g.qn_max[p]);
        }
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal) return {};
        const QString unit = both_ ? QString() : QStringLiteral(" (%1)").arg(QString::fromUtf8(unit_));
        if (role == Qt::DisplayRole || role == exact_role) {
            switch (section) {
            case ColGroup:
                return QStringLiteral("Group");
            case ColUsed:
                return QStringLiteral("Used");
            case ColLeftOut:
                return QStringLiteral("Left out");
            case ColMean:
                return "Mean residual" + unit;
            case ColRms:
                return "RMS residual" + unit;
            case ColNorm:
                return QStringLiteral("RMS ÷ |unc.|");
            case ColWorst:
                return QStringLiteral("Worst line");
            case ColFreq:
                return "Frequencies" + unit;
            default:
                return QStringLiteral("Upper QN %1").arg(section - FixedColumns + 1);
            }
        }
        if (role == Qt::ToolTipRole) {
            switch (section) {
            case ColUsed:
                return QStringLiteral(
                    "Observations the fit used, counted as it counts its averages: a blend once "
                    "(once more per line with a width record)");
            case ColLeftOut:
                return QStringLiteral(
                    "Observations the fit left out (NEXT LINE NOT USED IN FIT), a blend once");
            case ColMean:
            case ColRms:
                return QStringLiteral("Of the residuals of the observations used, a blend's averaged one; "
                                      "microwave lines in MHz, infrared lines in cm⁻¹");
            case ColNorm:
                return QStringLiteral(
                    "RMS of residual ÷ |uncertainty| over the observations used: for all lines, "
                    "the listing's OLD RMS ERROR when no parameter is constrained");
            case ColWorst:
                return QStringLiteral("The line used with the largest |residual ÷ uncertainty|");
            default:
                return {};
            }
        }
        return {};
    }

    void set_unit(const char* unit) { unit_ = unit; }

  private:
    std::vector<Group> groups_;
    int dqn_ = 0;
    bool both_ = false;
    const char* unit_ = units::mhz;
};

// Rings round the selected group's lines on the graph (the single selected line has its own ring).
class GroupRings : public OverlayPlottable {
  public:
    GroupRings(QCPAxis* key, QCPAxis* value) : OverlayPlottable(key, value) { setSelectable(QCP::stNone); }
    void set(const std::vector<DrawnItem>* items, std::vector<int> ringed) {
        items_ = items;
        ringed_ = std::move(ringed);
    }
    const std::vector<int>& ringed() const { return ringed_; }

  protected:
    void draw(QCPPainter* painter) override {
        if (!items_ || ringed_.empty()) return;
        applyDefaultAntialiasingHint(painter);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(QColor(0xE0, 0x6C, 0x00), 2));
        for (int k : ringed_) {
            if (k < 0 || static_cast<std::size_t>(k) >= items_->size()) continue;
            const DrawnItem& it = (*items_)[static_cast<std::size_t>(k)];
            const QPointF c = coordsToPixels(it.x, it.y);
            if (it.d == 0) {
                painter->drawEllipse(c, 6.0, 6.0);
            } else {
                const double r = std::abs(it.d) / 2;
                const QRectF box =
                    QRectF(coordsToPixels(it.x - r, it.y - r), coordsToPixels(it.x + r, it.y + r))
                        .normalized();
                painter->drawEllipse(box.adjusted(-3, -3, 3, 3));
            }
        }
    }

  private:
    const std::vector<DrawnItem>* items_ = nullptr;
    std::vector<int> ringed_;
};

class StatisticsView : public QWidget {
  public:
    explicit StatisticsView(Hub& hub);
    QSize sizeHint() const override { return {900, 230}; }

    // What the groups are by, as the key chooser names it, and the groups shown (brought up to date
    // first).
    QString key_title() const { return key_->currentText(); }
    const std::vector<Group>& groups() {
        if (stale_) refresh_now();
        return model_->groups();
    }

  private:
    // After a redraw: at once when the view is in sight or a group is chosen (its lines are ringed on
    // the graph), else when it comes into sight or its groups are asked for.
    void refresh();
    void refresh_now();
    void key_changed();
    void chosen();
    void follow_selection();
    void ring_group();
    const std::vector<std::string>& comments(QString& note);
    std::optional<GroupKey> key() const;

    Hub& hub_;
    QComboBox* key_;
    QSpinBox* position_;
    QSpinBox* width_;
    QLabel* note_;
    StatisticsModel* model_;
    CopyTableView* table_;
    QCustomPlot* plot_;
    GroupRings* rings_ = nullptr;
    bool syncing_ = false;
    bool stale_ = false; // a redraw came while the view was out of sight
    std::string selected_name_;
    bool has_selected_ = false;
    // The comments of the line list beside the listing, read once per load.
    unsigned long long comments_load_ = ~0ULL;
    std::vector<std::string> comments_;
    QString comments_note_;
};

StatisticsView::StatisticsView(Hub& hub)
    : hub_(hub), key_(new QComboBox), position_(new QSpinBox), width_(new QSpinBox), note_(new QLabel),
      model_(new StatisticsModel(this)), table_(new CopyTableView(this)),
      plot_(host::graph_plot(hub.panel(), PANEL_GRAPH)) {
    setObjectName("statisticsView");
    key_->setObjectName("statisticsKey");
    key_->addItem("All lines", static_cast<int>(Key::all));
    key_->addItem("Kind (MW / IR)", static_cast<int>(Key::kind));
    key_->addItem("Uncertainty", static_cast<int>(Key::unc));
    key_->addItem("Quantum number", static_cast<int>(Key::qn));
    key_->addItem("QN in bins", static_cast<int>(Key::qnbin));
    key_->addItem("Comment", static_cast<int>(Key::comment));
    key_->setToolTip("What the lines are grouped by");
    // The view shares its tab row with narrower ones: it must not widen the docks.
    key_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    key_->setMinimumContentsLength(14);
    position_->setObjectName("statisticsPosition");
    position_->setRange(1, 1);
    position_->setToolTip("The upper-state quantum number to group by (1 is the first)");
    width_->setObjectName("statisticsBinWidth");
    width_->setRange(1, 9999);
    width_->setValue(10);
    width_->setToolTip("The width of the bins of the quantum number: 10 groups 0-9, 10-19, …");
    note_->setObjectName("statisticsNote");
    note_->setSizePolicy(QSizePolicy::Ignored, note_->sizePolicy().verticalPolicy());
    auto* copy = new QPushButton("Copy");
    copy->setObjectName("copyStatisticsButton");
    copy->setToolTip("Copy the selected groups (all when none is selected) as tab-separated text (Ctrl+C)");
    auto* save = new QPushButton("Save as CSV…");
    save->setObjectName("saveStatisticsButton");
    save->setToolTip("Save the groups of this iteration as a CSV file");

    table_->setObjectName("statisticsTable");
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setHighlightSections(false);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(new QLabel("Group by:"));
    bar->addWidget(key_);
    bar->addWidget(new QLabel("Position:"));
    bar->addWidget(position_);
    bar->addWidget(new QLabel("Width:"));
    bar->addWidget(width_);
    bar->addSpacing(12);
    bar->addWidget(note_, 1);
    bar->addWidget(copy);
    bar->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(2);
    layout->addLayout(bar);
    layout->addWidget(table_, 1);

    if (plot_) {
        rings_ = new GroupRings(plot_->xAxis, plot_->yAxis);
        rings_->setObjectName("groupRings");
        rings_->setLayer(views_layer(hub.panel(), plot_));
    }
    connect(key_, &QComboBox::currentIndexChanged, this, [this] { key_changed(); });
    connect(position_, &QSpinBox::valueChanged, this, [this] { key_changed(); });
    connect(width_, &QSpinBox::valueChanged, this, [this] { key_changed(); });
    connect(copy, &QPushButton::clicked, this, [this] { copy_rows(*table_); });
    connect(save, &QPushButton::clicked, this, [this] {
        save_text_as(
            beside_listing({"Save statistics as CSV", QStringLiteral("The statistics"), "*.csv", "", {}, {}},
                           "-stats" + iteration_part(false) + ".csv"),
            [this](QString&) { return table_text(*table_, ',', true); });
    });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { chosen(); });
    connect(&hub, &Hub::refreshed, this, [this] { refresh(); });
    connect(&hub, &Hub::selection_changed, this, [this] { follow_selection(); });
    new InSightWatch(this, [this] {
        if (stale_) refresh_now();
    });
    refresh();
}

std::optional<GroupKey> StatisticsView::key() const {
    GroupKey k;
    k.key = static_cast<Key>(key_->currentData().toInt());
    k.position = position_->value();
    k.width = width_->value();
    return k;
}

const std::vector<std::string>& StatisticsView::comments(QString& note) {
    if (comments_load_ != hub_.listing_load()) {
        comments_load_ = hub_.listing_load();
        comments_.clear();
        comments_note_.clear();
        // The line list beside the listing: NAME.lin for NAME.fit.
        const QFileInfo fit(QString::fromStdString(hub_.listing_path()));
        const QString lin = fit.path() + "/" + fit.completeBaseName() + ".lin";
        std::string why;
        if (auto read = stats::read_lin_comments(QFile::encodeName(lin).toStdString(), dqn, why))
            comments_ = std::move(*read);
        else
            comments_note_ = QStringLiteral("No comments: %1: %2").arg(lin, QString::fromStdString(why));
    }
    note = comments_note_;
    return comments_;
}

void StatisticsView::refresh() {
    if (!in_sight(this) && !has_selected_) {
        stale_ = true;
        ring_group();
        return;
    }
    refresh_now();
}

void StatisticsView::refresh_now() {
    stale_ = false;
    const FitTable* t = hub_.table();
    const GroupKey k = *key();
    const bool by_qn = k.key == Key::qn || k.key == Key::qnbin;
    position_->setEnabled(by_qn);
    width_->setEnabled(k.key == Key::qnbin);
    const int n = t ? table_dqn(*t) : 0;
    position_->setMaximum(std::max(1, n));
    QString note;
    std::vector<Group> groups;
    if (t && t->rows > 0) {
        if (k.key == Key::comment) {
            const std::vector<std::string>& c = comments(note);
            groups = stats::group_stats(*t, k, c);
        } else {
            groups = stats::group_stats(*t, k);
        }
    }
    if (note.isEmpty())
        note = t ? QStringLiteral("Iteration %1: %2 %3")
                       .arg(hub_.iteration())
                       .arg(groups.size())
                       .arg(groups.size() == 1 ? "group" : "groups")
                 : QStringLiteral("No lines to count");
    note_->setText(note);
    note_->setToolTip(note);
    const units::Kinds kinds = units::count(t);
    model_->set_unit(units::of_header(kinds));
    const bool was = syncing_;
    syncing_ = true;
    model_->show(std::move(groups), n, kinds.both());
    // The group chosen before stays chosen when it is still there (another iteration, another key's
    // groups of the same name are other lines).
    if (has_selected_)
        for (int r = 0; r < model_->rowCount(); ++r)
            if (model_->groups()[static_cast<std::size_t>(r)].name == selected_name_) {
                table_->selectRow(r);
                break;
            }
    syncing_ = was;
    ring_group();
}

void StatisticsView::key_changed() {
    // Another key's group of the same name holds other lines: the chosen group goes with its key.
    if (has_selected_) {
        has_selected_ = false;
        syncing_ = true;
        if (hub_.selected_rows().size() >= 2) hub_.select(-1);
        syncing_ = false;
    }
    refresh();
}

void StatisticsView::chosen() {
    if (syncing_) return;
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        has_selected_ = false;
        return;
    }
    const Group& g = model_->groups()[static_cast<std::size_t>(rows.front().row())];
    selected_name_ = g.name;
    has_selected_ = true;
    syncing_ = true;
    hub_.select_rows(g.rows);
    syncing_ = false;
    ring_group();
}

void StatisticsView::follow_selection() {
    if (syncing_) return;
    // A line chosen elsewhere ends the group's selection here.
    if (has_selected_) {
        const QModelIndexList rows = table_->selectionModel()->selectedRows();
        const bool same =
            !rows.isEmpty() &&
            hub_.selected_rows() == model_->groups()[static_cast<std::size_t>(rows.front().row())].rows;
        if (!same) {
            syncing_ = true;
            table_->clearSelection();
            syncing_ = false;
            has_selected_ = false;
        }
    }
    ring_group();
}

void StatisticsView::ring_group() {
    if (!rings_) return;
    std::vector<int> ringed;
    const std::vector<int> rows = hub_.selected_rows();
    if (rows.size() >= 2) {
        std::vector<char> in(hub_.table() ? static_cast<std::size_t>(hub_.table()->rows) : 0, 0);
        for (int r : rows)
            if (static_cast<std::size_t>(r) < in.size()) in[static_cast<std::size_t>(r)] = 1;
        for (std::size_t k = 0; k < drawn.items.size(); ++k) {
            const int row = drawn.items[k].row;
            if (row >= 0 && static_cast<std::size_t>(row) < in.size() && in[static_cast<std::size_t>(row)])
                ringed.push_back(static_cast<int>(k));
        }
    }
    // Tests read how many lines are ringed.
    rings_->setProperty("ringed", static_cast<int>(ringed.size()));
    rings_->set(&drawn.items, std::move(ringed));
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

} // namespace

QWidget* attach_statistics(Hub& hub) {
    auto* view = new StatisticsView(hub);
    // The summary and the LaTeX copy take the groups the view shows, with every digit.
    set_statistics_source({[view = QPointer<StatisticsView>(view), &hub]() -> TitledTable {
        if (!view || !hub.table()) return {};
        const int dqn = table_dqn(*hub.table());
        return {"Statistics by " + view->key_title().toStdString(),
                TextTable{stats::table_header(dqn), stats::table_cells(view->groups(), dqn)}};
    }});
    return view;
}

} // namespace inspect
