// SPDX-License-Identifier: GPL-3.0-or-later
// The influence and robust-spread columns, their read-outs and the graph's rings round far-out lines.
#include "steer.h"
#include "views.h"

#include "display.h"
#include "host.h"
#include "influence.h"
#include "marks.h"
#include "panel.h"

#include <QCheckBox>
#include <qcustomplot.h>
#include <QLabel>

#include <cmath>

namespace inspect {
namespace {

// Rings round the drawn lines beyond 3 (orange) and 10 (red) robust spreads.
class SpreadRings : public OverlayPlottable {
  public:
    // The rings take no part in the plot's own selection, so a click cannot pick a ring as if it
    // were data.
    SpreadRings(QCPAxis* key, QCPAxis* value) : OverlayPlottable(key, value) { setSelectable(QCP::stNone); }
    // Pairs of an index into `items` and its level (1 or 2); items must stay valid until the next set().
    void set(const std::vector<DrawnItem>* items, std::vector<std::pair<int, int>> marked) {
        // Only the pointer is kept. The marks are positions in that same vector, so both are
        // replaced together and one without the other would ring the wrong lines.
        items_ = items;
        marked_ = std::move(marked);
    }
    const std::vector<std::pair<int, int>>& marked() const { return marked_; }

  protected:
    void draw(QCPPainter* painter) override {
        if (!items_ || marked_.empty()) return;
        applyDefaultAntialiasingHint(painter);
        painter->setBrush(Qt::NoBrush);
        // Widened by 14 pixels because the test below looks at the ring's centre: a line just
        // outside the axis rectangle still gets the visible part of its ring.
        const QRectF clip = clipRect().adjusted(-14, -14, 14, 14);
        for (const auto& [k, level] : marked_) {
            // refreshed() fills the marks in rising order of k, so the first one past the end
            // means the rest are past it too. This matters if the vector has become shorter since
            // set().
            if (static_cast<std::size_t>(k) >= items_->size()) break;
            const DrawnItem& it = (*items_)[static_cast<std::size_t>(k)];
            const QPointF c = coordsToPixels(it.x, it.y);
            // Wider than the cross over a line left out, so both show.
            QRectF r(c - QPointF(9, 9), QSizeF(18, 18));
            // A non-zero d is a diameter in axis units, so the ring follows the bubble's size at
            // any zoom. With d = 0.4 at (10, 2), h is 0.2 and the corners are (9.8, 1.8) and
            // (10.2, 2.2).
            if (it.d != 0) {
                const double h = std::abs(it.d) / 2;
                // Pixel y grows downwards while the axis value normally grows upwards, so the two
                // corners give a negative height. normalized() puts that right first; otherwise
                // the 4-pixel margin would shrink the ring vertically instead of growing it.
                r = QRectF(coordsToPixels(it.x - h, it.y - h), coordsToPixels(it.x + h, it.y + h))
                        .normalized()
                        .adjusted(-4, -4, 4, 4);
            }
            if (!clip.contains(r.center())) continue;
            painter->setPen(level >= 2 ? QPen(QColor(210, 0, 0), 2.2) : QPen(QColor(240, 140, 0), 1.6));
            painter->drawEllipse(r);
        }
    }

  private:
    const std::vector<DrawnItem>* items_ = nullptr;
    std::vector<std::pair<int, int>> marked_;
};

QString three(double v) {
    return QString::number(v, 'f', 3);
}

// Recomputes the spread and the influence sum at each refresh of the hub and hands them to the
// read-out, the columns and the rings. It is a child of the hub, which deletes it, so hub_ stays
// valid for its whole life.
class Steering : public QObject {
  public:
    explicit Steering(Hub& hub) : QObject(&hub), hub_(hub) {
        setObjectName("steering");
        spread_box_ = new QLabel;
        spread_box_->setObjectName("robustSpread");
        spread_box_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Beside the RMS error it is read against; the influence sum goes to the histogram's read-out,
        // so the panel keeps its height.
        host::add_beside(hub.panel(), PANEL_RMS_ERROR, spread_box_);

        // Without a graph, plot_, rings_ and box_ all stay null; the read-out and the columns work
        // all the same.
        if (QCustomPlot* plot = host::graph_plot(hub.panel(), PANEL_GRAPH)) {
            plot_ = plot;
            rings_ = new SpreadRings(plot->xAxis, plot->yAxis);
            rings_->setName("spreadRings");
            rings_->setLayer(views_layer(hub.panel(), plot));
            box_ = new QCheckBox("Mark lines beyond 3 and 10 robust spreads");
            box_->setObjectName("markSpreadCheck");
            // Set before toggled is connected, so the starting state does not ask for a replot.
            box_->setChecked(true);
            box_->setToolTip(
                "An orange ring round every line whose residual \u00f7 |uncertainty| lies more than "
                "3 robust spreads from the median, a red one beyond 10");
            host::add_row_below(hub.panel(), PANEL_NROWS, QString(), box_);
            // Only the visibility changes. refreshed() keeps the marks up to date while they are
            // hidden, so ticking the box again needs no new computation.
            connect(box_, &QCheckBox::toggled, this, [this](bool on) {
                rings_->setVisible(on);
                plot_->replot(QCustomPlot::rpQueuedReplot);
            });
        }
        connect(&hub, &Hub::refreshed, this, [this] { refreshed(); });
        // The signal tells only of later refreshes; this call shows what the hub already holds.
        refreshed();
    }

  private:
    // spread_ and sum_ come first, since the read-out, the columns and the ring levels are all
    // worked out from them.
    void refreshed() {
        const FitTable* t = hub_.table();
        // The hub's iteration number is one above the index used here: iteration 3 asks for index
        // 2.
        const IterationInfo* it = store_iteration(hub_.iteration() - 1);
        spread_ = t ? ratio_spread(*t) : RatioSpread{};
        sum_ = t ? influence_sum(*t, it) : InfluenceSum{};
        update_readouts(t);
        update_columns(t);
        if (rings_) {
            std::vector<std::pair<int, int>> marked;
            if (t)
                for (std::size_t k = 0; k < drawn.items.size(); ++k) {
                    const int row = drawn.items[k].row;
                    // An item whose row is not in the table gets level 0, so outlier_level() is
                    // not asked about a row that does not exist.
                    const int level = row >= 0 && row < t->rows ? outlier_level(*t, row, spread_) : 0;
                    // The mark holds the item's position k, not its table row, because draw()
                    // needs the item's coordinates and size.
                    if (level > 0) marked.emplace_back(static_cast<int>(k), level);
                }
            rings_->set(&drawn.items, std::move(marked));
            plot_->replot(QCustomPlot::rpQueuedReplot);
        }
    }

    void update_readouts(const FitTable* t) {
        const QString about =
            "1.4826 \u00d7 the median absolute deviation of residual \u00f7 |uncertainty| over the lines the "
            "fit used (a blend once): the RMS error a fit without wild lines would have. Lines beyond 3 and "
            "10 of it from the median are highlighted.";
        // With no used lines there is no spread to show: a dash takes its place, and the tooltip
        // keeps the explanation.
        if (!t || spread_.lines == 0) {
            spread_box_->setText("robust \u2013");
            spread_box_->setToolTip(about);
            return;
        }
        int far = 0, wild = 0;
        for (int i = 0; i < t->rows; ++i) {
            const int l = outlier_level(*t, i, spread_);
            // far includes wild: levels 0, 1, 1 and 2 give far = 3 and wild = 1, hence "of them"
            // in the tooltip. The loop runs over the table's rows, not the drawn items, so the
            // count can exceed the rings on the graph.
            far += l >= 1, wild += l == 2;
        }
        spread_box_->setText("robust " + QString::number(spread_.spread, 'f', 4));
        spread_box_->setToolTip(QString("Robust spread %1: %2 %3 beyond 3 of it, %4 of them beyond 10.\n")
                                    .arg(spread_.spread, 0, 'f', 4)
                                    .arg(far)
                                    .arg(far == 1 ? "line" : "lines")
                                    .arg(wild) +
                                about);
    }

    void update_columns(const FitTable* t) {
        // Setting the columns sorts the table again: only when what they show changed.
        const ColumnsFor now{t, hub_.listing_load()};
        if (now == columns_for_) return;
        columns_for_ = now;
        if (!t) {
            hub_.lines_columns().set(this, {});
            return;
        }
        // The functions below outlive this call, so they hold the hub and ask it for the table
        // each time instead of keeping t.
        Hub* hub = &hub_;
        // The figure counts as leverage only when the iteration has converged and the listing
        // gives the estimated errors. Otherwise the column bears the plain ratio's title and has
        // neither highlight nor row tooltip.
        const bool leverage = sum_.converged && sum_.given;
        ExtraLineColumn inf;
        inf.title = leverage ? "Influence" : "Est. err. \u00f7 unc.";
        inf.tip = !sum_.given
                      ? "EST.ERR. \u00f7 |uncertainty|: the listing gives EST.ERR. after the first iteration"
                  : leverage
                      ? "EST.ERR. \u00f7 |uncertainty| of each used line; its square is the line's leverage. "
                        "Near 1 the line alone fixes some combination of parameters, so a wrong "
                        "assignment hides in the residuals. Above 0.7 highlighted"
                      : "EST.ERR. \u00f7 |uncertainty| of each used line. This iteration has not converged, "
                        "so it is no leverage";
        inf.decimals = 3;
        inf.value = [hub](int line) {
            const FitTable* tt = hub->table();
            return tt ? influence(*tt, line) : std::nan("");
        };
        if (leverage) {
            inf.flag = [hub](int line) {
                const FitTable* tt = hub->table();
                // Strictly above the limit: a value equal to it is not highlighted.
                return tt && influence(*tt, line) > influence_flag ? 3 : 0;
            };
        }
        inf.row_tip = [hub, leverage](int line) -> QString {
            const FitTable* tt = hub->table();
            const double v = tt ? influence(*tt, line) : std::nan("");
            // Out of a converged iteration the figure is no leverage: the column says so, the tooltip keeps
            // quiet.
            if (std::isnan(v) || !leverage) return {};
            // An influence of 0.8 reads "Influence 0.800 (leverage 0.640)", the leverage being the
            // square.
            return QString("Influence %1 (leverage %2)%3")
                .arg(three(v), three(v * v))
                .arg(v > influence_flag ? ": this line steers the fit" : "");
        };

        ExtraLineColumn rs;
        // A copy, since spread_ is overwritten at the next refresh while the functions below live
        // on with the column.
        const RatioSpread s = spread_;
        rs.title = "Res. \u00f7 robust";
        rs.tip = "(residual \u00f7 |uncertainty| \u2212 median) in robust spreads (1.4826 \u00d7 the median "
                 "absolute "
                 "deviation over the used lines); beyond 3 and 10 the row is highlighted";
        rs.decimals = 1;
        rs.value = [hub, s](int line) {
            const FitTable* tt = hub->table();
            // Written as !(spread > 0) so that a NaN spread is turned away as well as zero, before
            // the division.
            if (!tt || !(s.spread > 0) || width_row(*tt, line)) return std::nan("");
            // With a ratio of 4.2, a median of 0.2 and a spread of 0.8 this gives 5.0. The sign is
            // kept, so lines below the median show negative figures.
            return (row_ratio(*tt, line) - s.median) / s.spread;
        };
        rs.flag = [hub, s](int line) {
            const FitTable* tt = hub->table();
            return tt ? outlier_level(*tt, line, s) : 0;
        };
        rs.flag_row = true;
        rs.row_tip = [hub, s](int line) -> QString {
            const FitTable* tt = hub->table();
            const int level = tt ? outlier_level(*tt, line, s) : 0;
            // Leaves before the division below, so only lines with a level get a text.
            if (level == 0) return {};
            return QString("Beyond %1 robust spreads (%2)")
                .arg(level == 2 ? 10 : 3)
                .arg(QString::number((row_ratio(*tt, line) - s.median) / s.spread, 'f', 1));
        };
        hub_.lines_columns().set(this, {inf, rs});
    }

    Hub& hub_;
    QLabel* spread_box_;
    QCheckBox* box_ = nullptr;
    QCustomPlot* plot_ = nullptr;
    SpreadRings* rings_ = nullptr;
    RatioSpread spread_;
    InfluenceSum sum_;
    struct ColumnsFor {
        const FitTable* table = nullptr;
        // A starting value that a real load count is not expected to have, so the first update
        // does not pass for unchanged, even with no table.
        unsigned long long load = ~0ull;
        bool operator==(const ColumnsFor&) const = default;
    };
    ColumnsFor columns_for_;
};

} // namespace

void attach_steering(Hub& hub) {
    new Steering(hub);
}

} // namespace inspect
