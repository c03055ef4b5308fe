// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a docked view can be seen, from its visibility and the part of it inside the window.
#include "in_sight.h"

#include <QEvent>
#include <QWidget>

#include <utility>

namespace inspect {

// Tells whether a widget can be seen and calls back when it passes from unseen to seen. The watch
// filters the events of the view and of its parent widget, and each show, hide, move, resize or
// change of parent leads to a fresh test against the remembered state.
bool in_sight(const QWidget* view) {
    return view && view->isVisible() && !view->visibleRegion().isEmpty();
}

InSightWatch::InSightWatch(QWidget* view, std::function<void()> came)
    : QObject(view), view_(view), came_(std::move(came)) {
    view_->installEventFilter(this);
    watch_parent();
    was_in_sight_ = in_sight(view_);
}

void InSightWatch::watch_parent() {
    QWidget* p = view_->parentWidget();
    if (p == parent_) return;
    if (parent_) parent_->removeEventFilter(this);
    parent_ = p;
    if (parent_) parent_->installEventFilter(this);
}

void InSightWatch::check() {
    const bool now = in_sight(view_);
    const bool came = now && !was_in_sight_;
    // The new state is stored before the callback runs, so a check() set off by the callback
    // itself finds the view in sight already and does not call again.
    was_in_sight_ = now;
    if (came && came_) came_();
}

bool InSightWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange:
        if (watched == view_) watch_parent();
        check();
        break;
    case QEvent::Destroy:
        if (watched == parent_) parent_ = nullptr;
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        check();
        break;
    default:
        break;
    }
    return false;
}

} // namespace inspect
