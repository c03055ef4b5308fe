// SPDX-License-Identifier: GPL-3.0-or-later
// The hook for views beside the panel: widgets behind handles, the views window and form rows.
#include "host/host.h"

#include "internal.h"

#include <qcustomplot.h>
#include <QDockWidget>
#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>

#include <algorithm>

namespace {

// The form layout under `root` that holds `w` directly, with its row; null when none does.
QFormLayout* formHolding(QLayout* root, QWidget* w, int& row) {
    if (!root) return nullptr;
    if (auto* form = qobject_cast<QFormLayout*>(root)) {
        const int index = form->indexOf(w);
        if (index >= 0) {
            QFormLayout::ItemRole role;
            form->getItemPosition(index, &row, &role);
            return form;
        }
    }
    for (int i = 0; i < root->count(); ++i)
        if (QLayout* inner = root->itemAt(i)->layout())
            if (QFormLayout* f = formHolding(inner, w, row)) return f;
    return nullptr;
}

} // namespace

namespace host {

QWidget* panelTop(int panel) {
    rt::Panel* p = rt::findPanel(panel);
    return p ? p->top.data() : nullptr;
}

QWidget* controlWidget(int panel, int control) {
    rt::Control* c = rt::findControl(panel, control);
    return c ? c->widget.data() : nullptr;
}

QCustomPlot* graphPlot(int panel, int control) {
    rt::Control* c = rt::findControl(panel, control);
    return c && c->kind == rt::Kind::Graph && c->graph ? c->graph->plot.data() : nullptr;
}

QMainWindow* viewArea(int panel, int control) {
    rt::Control* c = rt::findControl(panel, control);
    if (!c || c->kind != rt::Kind::Graph) return nullptr;
    QWidget* placeholder = c->widget;
    if (auto* area = qobject_cast<QMainWindow*>(placeholder->parentWidget())) return area;
    QWidget* parent = placeholder->parentWidget();
    if (!parent || !parent->layout()) return nullptr;
    auto* area = new QMainWindow(parent);
    // QMainWindow makes itself a window whatever flags it is given; this one lives inside the panel.
    area->setWindowFlags(Qt::Widget);
    area->setObjectName(placeholder->objectName() + "_views");
    area->setSizePolicy(placeholder->sizePolicy());
    area->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks |
                         QMainWindow::AllowTabbedDocks);
    area->setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::North);
    delete parent->layout()->replaceWidget(placeholder, area);
    area->setCentralWidget(placeholder);
    if (parent->isVisible()) area->show();
    return area;
}

QDockWidget* addView(int panel, int control, QWidget* view, const QString& title) {
    QMainWindow* area = viewArea(panel, control);
    if (!area || !view) return nullptr;
    QDockWidget* first = nullptr;
    for (QDockWidget* d : area->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (area->dockWidgetArea(d) == Qt::BottomDockWidgetArea && !d->isFloating()) {
            first = d;
            break;
        }
    auto* dock = new QDockWidget(title, area);
    dock->setObjectName("view_" + (view->objectName().isEmpty() ? title : view->objectName()));
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dock->setWidget(view);
    area->addDockWidget(Qt::BottomDockWidgetArea, dock);
    if (first) area->tabifyDockWidget(first, dock);
    return dock;
}

bool addRowBelow(int panel, int control, const QString& label, QWidget* field) {
    rt::Control* c = rt::findControl(panel, control);
    QWidget* top = panelTop(panel);
    if (!c || !top || !field) return false;
    int row = -1;
    QFormLayout* form = nullptr;
    for (QWidget* w = c->widget->parentWidget(); w && !form; w = w->parentWidget())
        form = formHolding(w->layout(), c->widget, row);
    if (!form) return false;
    if (label.isEmpty()) {
        form->insertRow(row + 1, field);
    } else {
        auto* l = new QLabel(label);
        l->setBuddy(field);
        form->insertRow(row + 1, l, field);
    }
    return true;
}

bool addViewLayer(int panel, int control, const QString& layer) {
    rt::Control* c = rt::findControl(panel, control);
    if (!c || c->kind != rt::Kind::Graph || !c->graph || !c->graph->plot || !c->graph->plot->layer(layer))
        return false;
    std::vector<QString>& own = c->graph->viewLayers;
    if (std::find(own.begin(), own.end(), layer) == own.end()) own.push_back(layer);
    return true;
}

bool commitControl(int panel, int control) {
    if (!rt::findControl(panel, control)) return false;
    rt::commit(panel, control);
    return true;
}

} // namespace host
