// SPDX-License-Identifier: GPL-3.0-or-later
// Where the views go in the window, and the window as the user left it.
#pragma once

class QWidget;

namespace inspect {

class Hub;

// The views to dock, each made by its own attach function.
struct DockedViews {
    QWidget* lines = nullptr;
    QWidget* parameters = nullptr;
    QWidget* correlations = nullptr;
    QWidget* convergence = nullptr;
    QWidget* fit_log = nullptr;
    // The runs kept beside the listing, and the comparison with a run or another listing.
    QWidget* runs = nullptr;
    QWidget* comparison = nullptr;
    QWidget* statistics = nullptr;
    QWidget* histogram = nullptr;
};

// Docks the views below the graph as tabs in a fixed order, the lines table in front; gives the window
// a View menu that opens a closed view again; then puts back the window's place and size and the docks'
// layout of the last run, and keeps them when the window closes. Call once, after every other attach.
void place_views(Hub& hub, const DockedViews& views);

} // namespace inspect
