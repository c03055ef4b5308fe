// SPDX-License-Identifier: GPL-3.0-or-later
// What the watch tests share: the follower and its check box, and waits for what the follower does
// rather than for its clock.
#pragma once

#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>

#include "env.h"
#include "follow.h"

namespace env {

constexpr int waitMs = 15000; // a bound on waiting, never a measure of speed

// The settling time the watch tests run with: a change is read as soon as the events in hand are done.
// The one test of the settling itself sets a long one and shortens it when the writes are done.
constexpr int testSettleMs = 1;

inline QCheckBox* watch_box() {
    return window()->findChild<QCheckBox*>("watchCheck");
}

inline inspect::Follower* follower() {
    return window()->findChild<inspect::Follower*>("follower");
}

// Waits until nothing waits to settle, and the notifications already on their way have been looked at
// too: what the changes made so far lead to (a read, a note in the status line) is done. False when
// that has not come within waitMs.
inline bool follower_quiet() {
    if (!QTest::qWaitFor([] { return !follower()->settling(); }, waitMs)) return false;
    QCoreApplication::processEvents();
    return !follower()->settling();
}

// The same, once the follower has looked at a change made after `seen` was made. A change it does not
// count leaves nothing waiting.
inline bool follower_done_with(QSignalSpy& seen) {
    if (seen.isEmpty() && !seen.wait(waitMs)) return false;
    return follower_quiet();
}

} // namespace env
