// SPDX-License-Identifier: GPL-3.0-or-later
// The columns other views add to the lines table.
#include "line_columns.h"

#include <QAction>

#include <algorithm>
#include <utility>

namespace inspect {

// Keeps one entry of columns per owner, found by the owner's address, plus a list of actions that
// outlives none of them. An empty column list removes the entry, and readers get a freshly joined
// copy after each signal.
void ExtraLineColumns::set(const QObject* owner, std::vector<ExtraLineColumn> columns) {
    auto at =
        std::find_if(owned_.begin(), owned_.end(), [owner](const Owned& o) { return o.owner == owner; });
    if (at == owned_.end()) {
        if (columns.empty()) return;
        owned_.push_back({owner, std::move(columns), {}});
        // The owner's destruction comes back through set with an empty list, which erases the
        // entry and emits changed.
        owned_.back().gone = connect(owner, &QObject::destroyed, this, [this, owner] { set(owner, {}); });
    } else if (columns.empty()) {
        // Otherwise an owner that adds columns again later would have two connections.
        disconnect(at->gone);
        owned_.erase(at);
    } else {
        at->columns = std::move(columns);
    }
    emit changed();
}

std::vector<ExtraLineColumn> ExtraLineColumns::columns() const {
    std::vector<ExtraLineColumn> all;
    for (const Owned& o : owned_) all.insert(all.end(), o.columns.begin(), o.columns.end());
    return all;
}

int ExtraLineColumns::count() const {
    int n = 0;
    for (const Owned& o : owned_) n += static_cast<int>(o.columns.size());
    return n;
}

void ExtraLineColumns::add_actions(const QList<QAction*>& actions) {
    for (QAction* a : actions) actions_.push_back(a);
    emit actions_changed();
}

QList<QAction*> ExtraLineColumns::actions() const {
    QList<QAction*> all;
    // A deleted action leaves a null QPointer, which is skipped here.
    for (const QPointer<QObject>& a : actions_)
        if (auto* action = qobject_cast<QAction*>(a.data())) all.push_back(action);
    return all;
}

} // namespace inspect
