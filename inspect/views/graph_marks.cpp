// SPDX-License-Identifier: GPL-3.0-or-later
// The marks of the lines the fit left out, with their check box and count below the iteration's read-outs.
#include "graph.h"
#include "views.h"

#include "display.h"
#include "host.h"
#include "lines_order.h"
#include "marks.h"
#include "panel.h"

#include <QCheckBox>
#include <qcustomplot.h>
#include <QSpinBox>

namespace inspect {
namespace {

// Keeps two results in step with the hub: the count of left-out rows in the table, and the list of
// drawn items to mark. Both are worked out afresh on every refresh; the check box only shows or
// hides the marks.
class ExcludedMarks : public QObject {
  public:
    ExcludedMarks(Hub& hub, QCustomPlot* plot) : QObject(&hub), hub_(hub), plot_(plot) {
        setObjectName("excludedMarks");
        marks_ = new MarksLayer(plot_->xAxis, plot_->yAxis);
        marks_->setLayer(views_layer(hub.panel(), plot_));

        count_ = make_count_box("excludedOut",
                                "Lines of this iteration's table that the fit left out (NEXT LINE NOT USED "
                                "IN FIT; every row of a rejected blend); they are drawn like the others");
        box_ = new QCheckBox("Mark lines not used in the fit");
        box_->setObjectName("markExcludedCheck");
        // Set before the connection below, so this first tick does not reach the marks layer.
        box_->setChecked(true);
        box_->setToolTip("A grey cross over the marker, a dashed ring round the bubble, of every line "
                         "the fit left out");
        host::add_row_below(hub.panel(), PANEL_NROWS, QString(), box_);
        host::add_row_below(hub.panel(), PANEL_NROWS, "Not used in fit:", count_);
        connect(box_, &QCheckBox::toggled, this, [this](bool on) {
            marks_->set_excluded_shown(on);
            plot_->replot(QCustomPlot::rpQueuedReplot);
        });
        connect(&hub, &Hub::refreshed, this, [this] { refreshed(); });
    }

  private:
    void refreshed() {
        const FitTable* t = hub_.table();
        std::vector<int> excluded;
        int count = 0;
        if (t) {
            // Counts over the whole table, drawn or not, so the number can exceed the marks on the
            // graph.
            for (int i = 0; i < t->rows; ++i) count += row_excluded(*t, i) ? 1 : 0;
            for (std::size_t k = 0; k < drawn.items.size(); ++k) {
                const int row = drawn.items[k].row;
                // Keeps the item's index, not its row: items with rows 5, -1, 3, where only row 3
                // is left out, give {2}.
                if (row >= 0 && row < t->rows && row_excluded(*t, row))
                    excluded.push_back(static_cast<int>(k));
            }
        }
        count_->setValue(count);
        // Runs without a table too: the empty list then clears the old marks.
        marks_->set(&drawn.items, std::move(excluded));
        plot_->replot(QCustomPlot::rpQueuedReplot);
    }

    Hub& hub_;
    QCustomPlot* plot_;
    MarksLayer* marks_;
    QSpinBox* count_;
    QCheckBox* box_;
};

} // namespace

void attach_excluded_marks(Hub& hub, QCustomPlot* plot) {
    // Not leaked: the hub is its QObject parent and deletes it.
    new ExcludedMarks(hub, plot);
}

} // namespace inspect
