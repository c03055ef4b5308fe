// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a docked view can be seen, and a call when it comes into sight: a view nobody sees need not
// follow every load at once.
#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace inspect {

// Shown and not out of sight: Qt keeps the docks behind another tab "visible" and moves them outside
// the window instead of hiding them, so isVisible() alone does not tell.
bool in_sight(const QWidget* view);

// Calls `came` each time `view` comes into sight: shown, or its dock moved into the window (its tab
// brought to the front, or the dock floated or docked). Owned by the view.
class InSightWatch : public QObject {
  public:
    InSightWatch(QWidget* view, std::function<void()> came);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void watch_parent();
    void check();

    QWidget* view_;
    QWidget* parent_ = nullptr;
    std::function<void()> came_;
    bool was_in_sight_ = false;
};

} // namespace inspect
