// SPDX-License-Identifier: GPL-3.0-or-later
// The window by keyboard: the Tab order read off the window's layouts, tables that let Tab go, and the
// focus put back after a dialog.
#include "keyboard.h"

#include "host.h"
#include "hub.h"
#include "panel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QDockWidget>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QTabBar>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace inspect {
namespace {

bool tab_stop(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && !w->isWindow();
}

// Whether `inner` is `outer` or lies within it, across the windows of floating docks too.
bool holds(const QWidget* outer, const QWidget* inner) {
    for (const QWidget* w = inner; w; w = w->parentWidget())
        if (w == outer) return true;
    return false;
}

// Whether `a` comes before `b` in reading order: side by side (overlapping in height) left first,
// else the higher first.
bool reads_before(const QRect& a, const QRect& b) {
    const bool side_by_side = a.top() < b.bottom() && b.top() < a.bottom();
    return side_by_side ? a.left() < b.left() : a.top() < b.top();
}

// Whether the layout item holds `target`, anywhere below it.
bool item_holds(QLayoutItem* item, const QWidget* target) {
    if (QWidget* w = item->widget()) return holds(w, target);
    if (QLayout* l = item->layout())
        for (int i = 0; i < l->count(); ++i)
            if (item_holds(l->itemAt(i), target)) return true;
    return false;
}

// Sorts in reading order, keeping the given order where it does not tell (an insertion sort: the
// order above need not be transitive, which std::sort would not allow).
template <class T, class Rect> void sort_reading(std::vector<T>& items, Rect rect) {
    for (std::size_t i = 1; i < items.size(); ++i)
        for (std::size_t j = i; j > 0 && reads_before(rect(items[j]), rect(items[j - 1])); --j)
            std::swap(items[j], items[j - 1]);
}

// A group of docks stacked as tabs: its tab bar, its docks in the tabs' order, and the one in front.
struct TabGroup {
    QTabBar* bar = nullptr;
    std::vector<QDockWidget*> docks;
    QDockWidget* front = nullptr;
};

std::vector<TabGroup> tab_groups(QMainWindow* area) {
    std::vector<TabGroup> groups;
    const auto docks = area->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QTabBar* bar : area->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!bar->isVisibleTo(area) || bar->count() == 0) continue;
        TabGroup group{bar, {}, nullptr};
        for (int i = 0; i < bar->count(); ++i)
            for (QDockWidget* d : docks) {
                // The main window keys each tab by its dock; the title is the fallback.
                const bool same = bar->tabData(i).value<quintptr>() == reinterpret_cast<quintptr>(d) ||
                                  (bar->tabData(i).isNull() && bar->tabText(i) == d->windowTitle());
                if (!same || d->isFloating()) continue;
                group.docks.push_back(d);
                if (i == bar->currentIndex()) group.front = d;
                break;
            }
        if (!group.docks.empty()) groups.push_back(group);
    }
    return groups;
}

class Walk {
  public:
    Walk(QWidget* top, const QWidget* panel_control, const QWidget* views)
        : top_(top), panel_(panel_control), views_(views) {}

    std::vector<QWidget*> run() {
        widget(top_);
        return std::move(out_);
    }

  private:
    void widget(QWidget* w) {
        if (!w || seen_.contains(w)) return;
        seen_.insert(w);
        if (w != top_ && w->isWindow()) return; // a floating dock keeps an order of its own
        // A scroll area around a panel is no stop of its own: Tab goes to what it holds.
        auto* scroll = qobject_cast<QScrollArea*>(w);
        if (tab_stop(w) && !(scroll && scroll->widget())) out_.push_back(w);
        if (auto* area = qobject_cast<QMainWindow*>(w)) {
            main_window(area);
        } else if (auto* dock = qobject_cast<QDockWidget*>(w)) {
            widget(dock->widget()); // what the dock shows before its title bar's buttons
        } else {
            if (scroll) widget(scroll->widget());
            if (w->layout()) layout(w->layout());
        }
        rest(w);
    }

    // Whether `item` holds the views window but not the panel: the panel comes before the views window
    // beside it, wherever the layout puts the graph.
    bool views_only(QLayoutItem* item) const {
        return views_ && item_holds(item, views_) && !item_holds(item, panel_);
    }

    void layout(QLayout* l) {
        std::vector<QLayoutItem*> items;
        if (auto* form = qobject_cast<QFormLayout*>(l)) {
            for (int r = 0; r < form->rowCount(); ++r)
                for (auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
                    if (QLayoutItem* item = form->itemAt(r, role)) items.push_back(item);
        } else if (auto* grid = qobject_cast<QGridLayout*>(l)) {
            std::vector<std::pair<std::pair<int, int>, QLayoutItem*>> cells;
            for (int i = 0; i < grid->count(); ++i) {
                int row = 0, column = 0, rows = 0, columns = 0;
                grid->getItemPosition(i, &row, &column, &rows, &columns);
                cells.push_back({{row, column}, grid->itemAt(i)});
            }
            std::stable_sort(cells.begin(), cells.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& cell : cells) items.push_back(cell.second);
        } else {
            for (int i = 0; i < l->count(); ++i) items.push_back(l->itemAt(i));
            if (auto* box = qobject_cast<QBoxLayout*>(l);
                box &&
                (box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop))
                std::reverse(items.begin(), items.end());
        }
        std::stable_partition(items.begin(), items.end(),
                              [this](QLayoutItem* item) { return !views_only(item); });
        for (QLayoutItem* item : items) {
            if (QWidget* w = item->widget())
                widget(w);
            else if (QLayout* inner = item->layout())
                layout(inner);
        }
    }

    struct DockGroup {
        QTabBar* bar = nullptr;
        QDockWidget* front = nullptr; // the one dock of the group shown
        QRect rect;
    };

    void main_window(QMainWindow* area) {
        std::vector<DockGroup> groups;
        const auto docks = area->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly);
        // The docks behind others are no stops at all: only the one in front of each group is walked.
        for (QDockWidget* d : docks) seen_.insert(d);
        QSet<QDockWidget*> stacked;
        for (const TabGroup& tabs : tab_groups(area)) {
            for (QDockWidget* d : tabs.docks) stacked.insert(d);
            DockGroup group{tabs.bar, tabs.front, tabs.bar->geometry()};
            if (group.front) group.rect |= group.front->geometry();
            groups.push_back(group);
        }
        for (QDockWidget* d : docks)
            if (!stacked.contains(d) && !d->isFloating()) groups.push_back({nullptr, d, d->geometry()});
        sort_reading(groups, [](const DockGroup& g) { return g.rect; });
        // A dock holding the control panel comes first, as the panel does outside the views window.
        const auto holds_panel = [this](const DockGroup& g) { return g.front && holds(g.front, panel_); };
        const auto after_panel = std::stable_partition(groups.begin(), groups.end(), holds_panel);
        for (auto g = groups.begin(); g != after_panel; ++g) dock_group(*g);
        widget(area->centralWidget());
        for (auto g = after_panel; g != groups.end(); ++g) dock_group(*g);
    }

    void dock_group(const DockGroup& group) {
        if (group.bar) {
            seen_.insert(group.bar);
            if (tab_stop(group.bar)) out_.push_back(group.bar);
        }
        if (group.front) {
            seen_.remove(group.front);
            widget(group.front);
        }
    }

    // Children no layout placed (the views window's own pieces, a dock's title bar and its widget), in
    // reading order.
    void rest(QWidget* w) {
        std::vector<QWidget*> children;
        for (QObject* o : w->children())
            if (auto* c = qobject_cast<QWidget*>(o); c && !seen_.contains(c)) children.push_back(c);
        sort_reading(children, [](QWidget* c) { return c->geometry(); });
        for (QWidget* c : children) widget(c);
    }

    QWidget* top_;
    const QWidget* panel_;
    const QWidget* views_;
    QSet<QWidget*> seen_;
    std::vector<QWidget*> out_;
};

// Keeps the window's Tab order and tables, and puts the focus back after a dialog.
class Keyboard : public QObject {
  public:
    Keyboard(Hub& hub, QWidget* top) : QObject(&hub), hub_(hub), top_(top) {
        setObjectName("keyboard");
        apply();
        qApp->installEventFilter(this);
        // The views and rows attached after a load take their places too.
        connect(&hub, &Hub::refreshed, this, [this](bool listing_changed) {
            if (listing_changed) apply_soon();
        });
    }
    ~Keyboard() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* e = static_cast<QKeyEvent*>(event);
            if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) &&
                !(e->modifiers() & Qt::ControlModifier))
                if (auto* w = qobject_cast<QWidget*>(watched); w && top_ && w->window() == top_) apply();
            return false;
        }
        case QEvent::Show:
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow() && w->isModal() && w != top_)
                dialog_opens();
            return false;
        case QEvent::Hide:
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow() && w->isModal() && w != top_)
                QTimer::singleShot(0, this, [this] { dialog_closed(); });
            return false;
        default:
            return false;
        }
    }

  private:
    void apply() {
        if (!top_) return;
        const QWidget* panel = host::control_widget(hub_.panel(), PANEL_LOAD);
        QMainWindow* area = host::view_area(hub_.panel(), PANEL_GRAPH);
        for (QAbstractItemView* view : top_->findChildren<QAbstractItemView*>())
            view->setTabKeyNavigation(false);
        if (area) {
            // A dock stacked behind another lies outside the window but counts as shown: no stop of it
            // may take the focus. The tab bars are the way to them by keyboard.
            QSet<QDockWidget*> behind;
            for (const TabGroup& group : tab_groups(area)) {
                if (group.bar->focusPolicy() == Qt::NoFocus) group.bar->setFocusPolicy(Qt::TabFocus);
                for (QDockWidget* d : group.docks)
                    if (d != group.front) behind.insert(d);
            }
            for (QDockWidget* d : area->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                park(d, behind.contains(d));
                if (!followed_.contains(d)) {
                    followed_.insert(d);
                    connect(d, &QObject::destroyed, this, [this, d] { followed_.remove(d); });
                    // A dock brought to the front, sent behind, moved or floated: the order again.
                    connect(d, &QDockWidget::visibilityChanged, this, [this, d](bool shown) {
                        if (shown) park(d, false); // at once: a click may give it the focus next
                        apply_soon();
                    });
                    connect(d, &QDockWidget::topLevelChanged, this, [this] { apply_soon(); });
                    connect(d, &QDockWidget::dockLocationChanged, this, [this] { apply_soon(); });
                }
            }
        }
        const std::vector<QWidget*> order = tab_order(top_, panel ? panel : top_, area);
        for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    }

    void apply_soon() {
        if (pending_) return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            pending_ = false;
            apply();
        });
    }

    // Takes the focus from `root` and what it holds while it is behind another dock, and gives it back.
    static void park(QWidget* root, bool behind) {
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* w : widgets) {
            const QVariant kept = w->property(parked_policy);
            if (behind && !kept.isValid() && w->focusPolicy() != Qt::NoFocus) {
                w->setProperty(parked_policy, static_cast<int>(w->focusPolicy()));
                w->setFocusPolicy(Qt::NoFocus);
            } else if (!behind && kept.isValid()) {
                w->setFocusPolicy(static_cast<Qt::FocusPolicy>(kept.toInt()));
                w->setProperty(parked_policy, QVariant());
            }
        }
    }

    void dialog_opens() {
        if (return_to_) return; // a dialog opened from another: back to where the first one was opened
        // The window's floating docks count as the window: their parents lead to it.
        QWidget* focus = QApplication::focusWidget();
        if (!holds(top_, focus)) focus = top_ ? top_->focusWidget() : nullptr;
        if (focus && holds(top_, focus)) return_to_ = focus;
    }

    void dialog_closed() {
        if (QApplication::activeModalWidget()) return; // the last dialog of a chain puts it back
        QWidget* w = return_to_;
        return_to_ = nullptr;
        if (!w || !w->isVisible() || !w->isEnabled() || QApplication::focusWidget() == w) return;
        w->window()->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
    }

    static constexpr const char* parked_policy = "focusPolicyBehindTab";

    Hub& hub_;
    QPointer<QWidget> top_;
    QPointer<QWidget> return_to_;
    QSet<QDockWidget*> followed_;
    bool pending_ = false;
};

} // namespace

std::vector<QWidget*> tab_order(QWidget* top, const QWidget* panel_control, const QWidget* views) {
    if (!top) return {};
    std::vector<QWidget*> order = Walk(top, panel_control, views).run();
    std::erase_if(order, [top](QWidget* w) { return w->window() != top; });
    return order;
}

void attach_keyboard(Hub& hub) {
    if (QWidget* top = host::panel_top(hub.panel())) new Keyboard(hub, top);
}

} // namespace inspect
