// SPDX-License-Identifier: GPL-3.0-or-later
// The session commands' buttons on the panel, placed beside the commands they belong with.
#include "workflow.h"

#include "hub.h"

#include "datacsv.h"
#include "follow.h"
#include "host.h"
#include "image.h"
#include "nqn_check.h"
#include "panel.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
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
QHBoxLayout* rowBelow(QWidget* neighbour) {
    int at = -1;
    QWidget* holder = neighbour ? neighbour->parentWidget() : nullptr;
    QBoxLayout* row = holder ? boxHolding(holder->layout(), neighbour, at) : nullptr;
    if (!row) return nullptr;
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

// The Load button's row becomes [Load listing…][Reload]; false when Load is not in a form.
bool reloadBesideLoad(QWidget* load, QPushButton* reload) {
    QWidget* holder = load ? load->parentWidget() : nullptr;
    QFormLayout* form = nullptr;
    for (QFormLayout* f : holder ? holder->findChildren<QFormLayout*>() : QList<QFormLayout*>())
        if (f->indexOf(load) >= 0) form = f;
    if (!form) return false;
    auto* pair = new QWidget;
    pair->setObjectName("loadRow");
    auto* row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    delete form->replaceWidget(load, pair);
    row->addWidget(load, 1);
    row->addWidget(reload);
    // On a window already shown, a widget put into a layout would appear only at the next event-loop turn.
    pair->show();
    return true;
}

} // namespace

void attach_workflow(Hub& hub) {
    const int panel = hub.panel();
    QWidget* top = host::panelTop(panel);
    if (!top) return;
    auto* follower = new Follower(panel, top, top);
    follower->setObjectName("follower");
    attachBusy(panel);
    attachNqnCheck(panel, follower);

    // Reload beside Load, and below them the check box that reloads when the file changes.
    auto* watch = new QCheckBox(QObject::tr("Reload &when the file changes"));
    watch->setObjectName("watchCheck");
    watch->setToolTip(QObject::tr("Read the listing again each time the fit rewrites it (once it has been "
                                  "unchanged for half a second)"));
    host::addRowBelow(panel, PANEL_LOAD, QString(), watch);
    QObject::connect(watch, &QCheckBox::toggled, follower,
                     [follower](bool on) { follower->setWatching(on); });
    QPushButton* reload =
        button("reloadButton", QObject::tr("&Reload"),
               QObject::tr("Read the same listing again, keeping the display settings (F5)"));
    reload->setShortcut(QKeySequence(Qt::Key_F5));
    if (!reloadBesideLoad(host::controlWidget(panel, PANEL_LOAD), reload))
        host::addRowBelow(panel, PANEL_LOAD, QString(), reload);
    QObject::connect(reload, &QPushButton::clicked, follower, [follower] { follower->reload(true); });

    QHBoxLayout* row = rowBelow(host::controlWidget(panel, PANEL_EXPORT));
    if (!row) return;
    QPushButton* image = button("saveImageButton", QObject::tr("Save &image as…"),
                                QObject::tr("Save the graph as PNG, SVG or PDF, at 1900 × 1200 or any size"));
    QPushButton* data = button("saveDataButton", QObject::tr("Save &data as…"),
                               QObject::tr("Save the lines the graph shows, as CSV"));
    row->addWidget(image);
    row->addWidget(data);
    for (QWidget* w :
         {static_cast<QWidget*>(watch), static_cast<QWidget*>(image), static_cast<QWidget*>(data)})
        w->show();
    QObject::connect(image, &QPushButton::clicked, top, [panel, top] { saveImageCommand(panel, top); });
    QObject::connect(data, &QPushButton::clicked, top, [panel, top] { saveDataCommand(panel, top); });
}

} // namespace inspect
