// SPDX-License-Identifier: GPL-3.0-or-later
// The session commands' buttons on the panel, placed beside the commands they belong with.
#include "workflow.h"

#include "host.h"
#include "image.h"
#include "panel.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QWidget>

namespace inspect {
namespace {

// The box layout under `root` holding `item` (a widget or a layout) directly, and its index there.
QBoxLayout* boxHolding(QLayout* root, const QObject* item, int& index) {
    if (!root) return nullptr;
    for (int i = 0; i < root->count(); ++i) {
        QLayoutItem* it = root->itemAt(i);
        if (it->widget() == item || it->layout() == item) {
            auto* box = qobject_cast<QBoxLayout*>(root);
            if (!box) return nullptr;
            index = i;
            return box;
        }
        if (QBoxLayout* inner = boxHolding(it->layout(), item, index)) return inner;
    }
    return nullptr;
}

// A row of buttons right below the row of buttons that holds `neighbour`; null when it has none.
QHBoxLayout* rowBelow(QWidget* top, QWidget* neighbour) {
    int at = -1;
    QWidget* holder = neighbour ? neighbour->parentWidget() : nullptr;
    QBoxLayout* row = holder ? boxHolding(holder->layout(), neighbour, at) : nullptr;
    if (!row || !top) return nullptr;
    QBoxLayout* column = boxHolding(holder->layout(), row, at);
    if (!column) return nullptr;
    auto* below = new QHBoxLayout;
    below->setObjectName("sessionButtons");
    column->insertLayout(at + 1, below);
    return below;
}

QPushButton* button(const char* name, const QString& text, const QString& tip) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setToolTip(tip);
    return b;
}

} // namespace
} // namespace inspect

void inspect_attach_workflow(int panel) {
    using namespace inspect;
    QWidget* top = host::panelTop(panel);
    if (!top || !host::graphPlot(panel, PANEL_GRAPH) || top->findChild<QPushButton*>("saveImageButton"))
        return;
    QHBoxLayout* row = rowBelow(top, host::controlWidget(panel, PANEL_EXPORT));
    if (!row) return;
    QPushButton* image = button("saveImageButton", QObject::tr("Save &image as…"),
                                QObject::tr("Save the graph as PNG, SVG or PDF, at 1900 × 1200 or any size"));
    row->addWidget(image);
    QObject::connect(image, &QPushButton::clicked, top, [panel, top] { saveImageCommand(panel, top); });
}
