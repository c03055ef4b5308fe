// SPDX-License-Identifier: GPL-3.0-or-later
// What the views put on the graph and beside the panel's read-outs alike: their layer and count boxes.
#include "views.h"

#include "host.h"
#include "panel.h"

#include <QSpinBox>

#include <qcustomplot.h>

#include <limits>

namespace inspect {

const char* views_layer(int panel, QCustomPlot* plot) {
    static constexpr const char* name = "inspect";
    if (!plot->layer(name)) plot->addLayer(name, plot->layer("main"), QCustomPlot::limAbove);
    host::add_view_layer(panel, PANEL_GRAPH, name);
    return name;
}

QSpinBox* make_count_box(const char* name, const QString& tip) {
    auto* box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(0, std::numeric_limits<int>::max());
    box->setReadOnly(true);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setFocusPolicy(Qt::ClickFocus);
    box->setToolTip(tip);
    return box;
}

} // namespace inspect
