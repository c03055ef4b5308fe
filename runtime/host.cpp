// SPDX-License-Identifier: GPL-3.0-or-later
// The hook for views beside the panel: widgets behind handles, the views window, rows and buttons
// added to the panel, the window's title, size and menus.
#include "host/host.h"

#include "internal.h"

#include <QBoxLayout>
#include <qcustomplot.h>
#include <QDockWidget>
#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <algorithm>

namespace {

// The form layout under `root` that holds `w` directly, with its row; null when none does.
QFormLayout* formHolding(QLayout* root, QWidget* w, int& row) {
    // Callers pass QWidget::layout() straight in, and that is null for a widget without a layout.
    if (!root) return nullptr;
    if (auto* form = qobject_cast<QFormLayout*>(root)) {
        const int index = form->indexOf(w);
        if (index >= 0) {
            QFormLayout::ItemRole role;
            form->getItemPosition(index, &row, &role);
            return form;
        }
    }
    // Descends into nested layouts, not into the layouts of child widgets; a widget item gives a
    // null layout() and is skipped. That is why formOf has to start from the control's own parent
    // and climb.
    for (int i = 0; i < root->count(); ++i)
        if (QLayout* inner = root->itemAt(i)->layout())
            if (QFormLayout* f = formHolding(inner, w, row)) return f;
    return nullptr;
}

// The box layout under `root` that holds `item` (a widget or a layout) directly, with its index there.
QBoxLayout* boxHolding(QLayout* root, const QObject* item, int& index) {
    if (!root) return nullptr;
    for (int i = 0; i < root->count(); ++i) {
        QLayoutItem* it = root->itemAt(i);
        if (it->widget() == item || it->layout() == item) {
            // A grid or form holding the item ends the search of this branch with null, and index
            // is left untouched.
            auto* box = qobject_cast<QBoxLayout*>(root);
            if (!box) return nullptr;
            index = i;
            return box;
        }
        if (QBoxLayout* inner = boxHolding(it->layout(), item, index)) return inner;
    }
    return nullptr;
}

// The form layout, among those of the control's ancestors, holding `w` directly, with its row.
QFormLayout* formOf(QWidget* w, int& row) {
    QFormLayout* form = nullptr;
    // Starts at the parent and climbs, so the nearest form wins. The form must hold w itself: a
    // form whose cell holds a container around w does not match.
    for (QWidget* at = w->parentWidget(); at && !form; at = at->parentWidget())
        form = formHolding(at->layout(), w, row);
    return form;
}

// The layout of w's parent that holds `w` directly (a box), with its index; null when none does.
QBoxLayout* boxOf(QWidget* w, int& index) {
    QWidget* holder = w->parentWidget();
    return holder ? boxHolding(holder->layout(), w, index) : nullptr;
}

// A widget holding `widgets` in a row, no margins of its own.
QWidget* rowOf(const QList<QWidget*>& widgets) {
    // Made without a parent; the caller has to put it into a layout, which gives it one. Adding
    // the widgets to the row's layout makes them its children.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets) layout->addWidget(w);
    return row;
}

// On a window already shown, a widget put into a layout would appear only at the next event-loop turn;
// one hidden on purpose stays hidden.
void showAll(const QList<QWidget*>& widgets) {
    // A widget without a parent is skipped, since show() would open it as a window of its own.
    for (QWidget* w : widgets)
        if (w->parentWidget() && w->parentWidget()->isVisible() &&
            !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            w->show();
}

} // namespace

namespace host {

// Null both for an unknown panel and for one whose top widget pointer is empty, so callers test
// the result once.
QWidget* panel_top(int panel) {
    rt::Panel* p = rt::findPanel(panel);
    return p ? p->top.data() : nullptr;
}

QWidget* control_widget(int panel, int control) {
    rt::Control* c = rt::findControl(panel, control);
    return c ? c->widget.data() : nullptr;
}

QCustomPlot* graph_plot(int panel, int control) {
    rt::Control* c = rt::findControl(panel, control);
    return c && c->kind == rt::Kind::Graph && c->graph ? c->graph->plot.data() : nullptr;
}

// Wraps the graph's widget in a QMainWindow the first time it is asked for, so that docks can sit
// around the graph. Later calls find that window as the widget's parent and return it, so repeated
// calls do not nest areas.
QMainWindow* view_area(int panel, int control) {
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
    // The area takes the graph's slot before setCentralWidget reparents the graph; done the other
    // way round, the graph would already have left the layout and the slot would be lost.
    // replaceWidget hands back the old layout item, which is ours to delete; the graph widget
    // itself survives.
    delete parent->layout()->replaceWidget(placeholder, area);
    area->setCentralWidget(placeholder);
    if (parent->isVisible()) area->show();
    return area;
}

// Puts the view in a dock beside or below the graph, creating the dock area if needed. On success
// the dock owns the view; on null the view has not been touched and stays with the caller.
QDockWidget* add_dock(int panel, int control, QWidget* view, const QString& name, const QString& title,
                      DockArea where) {
    QMainWindow* area = view_area(panel, control);
    if (!area || !view) return nullptr;
    const Qt::DockWidgetArea side =
        where == DockArea::below_graph ? Qt::BottomDockWidgetArea : Qt::RightDockWidgetArea;
    QDockWidget* first = nullptr;
    // Looks for a dock already attached on the wanted side, so that views there share the space as
    // tabs instead of dividing it. Floating docks are passed over because they take no room in the
    // area.
    for (QDockWidget* d : area->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (area->dockWidgetArea(d) == side && !d->isFloating()) {
            first = d;
            break;
        }
    auto* dock = new QDockWidget(title, area);
    // QMainWindow's saveState and restoreState recognise docks by object name, so names should be
    // unique within an area.
    dock->setObjectName("view_" + name);
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                      QDockWidget::DockWidgetClosable);
    dock->setWidget(view);
    area->addDockWidget(side, dock);
    if (first) area->tabifyDockWidget(first, dock);
    showAll({dock});
    return dock;
}

// Inserts directly below the control, so a later call lands above an earlier one: with the control
// in row 2, the first field gets row 3, and a second call takes row 3 and pushes it to row 4.
bool add_row_below(int panel, int control, const QString& label, QWidget* field) {
    rt::Control* c = rt::findControl(panel, control);
    if (!c || !c->widget || !field) return false;
    int row = -1;
    QFormLayout* form = formOf(c->widget, row);
    if (!form) return false;
    if (label.isEmpty()) {
        // Without a label the field spans both columns of the form.
        form->insertRow(row + 1, field);
    } else {
        auto* l = new QLabel(label);
        // With a buddy, an ampersand shortcut in the label moves the focus to the field.
        l->setBuddy(field);
        form->insertRow(row + 1, l, field);
    }
    return true;
}

// Handles a control in a row, in a column or in a form cell. The last two turn its place into a
// row, so a second call takes the first branch and inserts right after the control: adding A, then
// B, gives [control][B][A].
bool add_beside(int panel, int control, QWidget* widget) {
    rt::Control* c = rt::findControl(panel, control);
    if (!c || !c->widget || !widget) return false;
    QWidget* w = c->widget;
    int at = -1;
    if (QBoxLayout* box = boxOf(w, at)) {
        if (box->direction() == QBoxLayout::LeftToRight) {
            box->insertWidget(at + 1, widget);
        } else {
            // In a column: the control's place becomes a row [control][widget] with the control's stretch.
            const int stretch = box->stretch(at);
            box->removeWidget(w);
            auto* row = new QHBoxLayout;
            row->setObjectName(w->objectName() + "_row");
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(w, 1);
            row->addWidget(widget);
            box->insertLayout(at, row, stretch);
        }
        showAll({widget});
        return true;
    }
    int row = -1;
    QFormLayout* form = formOf(w, row);
    if (!form) return false;
    // The control's cell becomes a pair: [control][widget].
    auto* pair = new QWidget;
    pair->setObjectName(w->objectName() + "_row");
    auto* layout = new QHBoxLayout(pair);
    layout->setContentsMargins(0, 0, 0, 0);
    // The pair must take the cell while the form still holds the control; adding the control to
    // the pair first would reparent it and empty the cell. The returned item is deleted, not the
    // control.
    delete form->replaceWidget(w, pair);
    layout->addWidget(w, 1);
    layout->addWidget(widget);
    showAll({pair});
    return true;
}

// Checks everything before changing a layout, so on false the widgets still belong to the caller.
bool add_row_below(int panel, int control, const QList<QWidget*>& widgets) {
    rt::Control* c = rt::findControl(panel, control);
    if (!c || !c->widget || widgets.isEmpty() || widgets.contains(nullptr)) return false;
    QWidget* w = c->widget;
    int row = -1;
    if (QFormLayout* form = formOf(w, row)) {
        QWidget* field = widgets.size() == 1 ? widgets.front() : rowOf(widgets);
        form->insertRow(row + 1, field);
        showAll({field});
        return true;
    }
    // A control in a row of buttons: a row of the same kind below that one, in the column holding both.
    int at = -1;
    QBoxLayout* buttons = boxOf(w, at);
    QWidget* holder = w->parentWidget();
    // Second search, now for the box holding the row itself; it overwrites `at` with the row's
    // index. If the row is item 2 of the column, the new one goes in at 3. When the row is the
    // parent's outermost layout, there is no column and the call fails.
    QBoxLayout* column = buttons && holder ? boxHolding(holder->layout(), buttons, at) : nullptr;
    if (!column) return false;
    auto* below = new QHBoxLayout;
    below->setObjectName(w->objectName() + "_below");
    // Inserted before it is filled, so each addWidget gives its widget a parent at once; showAll
    // needs that parent.
    column->insertLayout(at + 1, below);
    for (QWidget* x : widgets) below->addWidget(x);
    showAll(widgets);
    return true;
}

void set_window_title(int panel, const QString& title) {
    if (QWidget* top = panel_top(panel)) top->setWindowTitle(title);
}

// Grows the window but never shrinks it, keeping 80 pixels of the screen free each way. With 1440
// available, room is 1360: a window 800 wide asked for 1200 gets 1200, asked for 2000 gets 1360,
// and one already 1500 wide stays so. Without a screen the size is unchanged.
void grow_window(int panel, QSize wanted) {
    QWidget* top = panel_top(panel);
    if (!top) return;
    const QScreen* screen = top->screen();
    const QSize room = screen ? screen->availableGeometry().size() - QSize(80, 80) : top->size();
    top->resize(std::max(top->width(), std::min(room.width(), wanted.width())),
                std::max(top->height(), std::min(room.height(), wanted.height())));
}

// Applies pending layout changes now instead of at the next event-loop turn. The outer layout goes
// first, since it sets the size that the dock areas inside then divide.
void lay_out_now(int panel) {
    QWidget* top = panel_top(panel);
    if (!top || !top->layout()) return;
    top->layout()->activate();
    for (QMainWindow* area : top->findChildren<QMainWindow*>())
        if (area->layout()) area->layout()->activate();
}

QByteArray window_geometry(int panel) {
    QWidget* top = panel_top(panel);
    return top ? top->saveGeometry() : QByteArray();
}

// False for an unknown panel, for empty bytes, which window_geometry returns when there is no
// window, and for data Qt rejects.
bool restore_window_geometry(int panel, const QByteArray& geometry) {
    QWidget* top = panel_top(panel);
    return top && !geometry.isEmpty() && top->restoreGeometry(geometry);
}

// Returns the menu with this title, creating the menu bar and the menu on first use. Titles are
// compared exactly, ampersand included, so callers sharing a menu must spell it alike.
QMenu* menu(int panel, const QString& title) {
    QWidget* top = panel_top(panel);
    if (!top || !top->layout()) return nullptr;
    auto* bar = qobject_cast<QMenuBar*>(top->layout()->menuBar());
    if (!bar) {
        bar = new QMenuBar(top);
        bar->setObjectName("menuBar");
        top->layout()->setMenuBar(bar);
        showAll({bar});
    }
    for (QAction* a : bar->actions())
        if (a->menu() && a->text() == title) return a->menu();
    // Menus keep the usual order whoever asks first: File, Edit, View, the rest as asked, Help last.
    const auto rank = [](QString t) {
        t.remove('&');
        if (t == "File") return 0;
        if (t == "Edit") return 1;
        if (t == "View") return 2;
        if (t == "Help") return 4;
        return 3;
    };
    QMenu* m = new QMenu(title, bar);
    QAction* before = nullptr;
    // Goes before the first menu of strictly higher rank, so equal ranks keep the order asked.
    // With File, Tools, Help present, Edit lands before Tools and Plot before Help. If none ranks
    // higher, `before` stays null and insertMenu appends.
    for (QAction* a : bar->actions())
        if (rank(a->text()) > rank(title)) {
            before = a;
            break;
        }
    bar->insertMenu(before, m);
    // "&File" gives the object name "fileMenu".
    m->setObjectName(QString(title).remove('&').toLower() + "Menu");
    return m;
}

bool on_close(int panel, std::function<void()> done) {
    rt::Panel* p = rt::findPanel(panel);
    // An empty std::function is refused here, because calling one throws.
    if (!p || !done) return false;
    p->closing.push_back(std::move(done));
    return true;
}

bool ask_before_close(int panel, std::function<bool()> may_close) {
    rt::Panel* p = rt::findPanel(panel);
    if (!p || !may_close) return false;
    p->mayClose.push_back(std::move(may_close));
    return true;
}

// The layer must already exist on the plot. Naming it twice still returns true but stores it once.
bool add_view_layer(int panel, int control, const QString& layer) {
    rt::Control* c = rt::findControl(panel, control);
    if (!c || c->kind != rt::Kind::Graph || !c->graph || !c->graph->plot || !c->graph->plot->layer(layer))
        return false;
    std::vector<QString>& own = c->graph->viewLayers;
    if (std::find(own.begin(), own.end(), layer) == own.end()) own.push_back(layer);
    return true;
}

// Keeps one extent per owner: a new span replaces that owner's old one, and null removes it. The
// rectangle's left and right give the first range, top and bottom the second, so QRectF(0, -1, 10,
// 2) becomes 0 to 10 and -1 to 1.
bool setAutoscaleExtent(int panel, int control, const QString& owner, const QRectF* span) {
    rt::Control* c = rt::findControl(panel, control);
    if (!c || c->kind != rt::Kind::Graph || !c->graph || !c->graph->plot) return false;
    rt::GraphState& g = *c->graph;
    if (span)
        g.viewExtents[owner] = {QCPRange(span->left(), span->right()), QCPRange(span->top(), span->bottom())};
    else if (g.viewExtents.erase(owner) == 0)
        return true;
    rt::autoscaleGraph(g);
    // Queued, so several changes within one event-loop turn cost a single redraw.
    g.plot->replot(QCustomPlot::rpQueuedReplot);
    return true;
}

// True means the control was found; it reports nothing about the outcome of the commit.
bool commit_control(int panel, int control) {
    if (!rt::findControl(panel, control)) return false;
    rt::commit(panel, control);
    return true;
}

} // namespace host
