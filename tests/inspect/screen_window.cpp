// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's window on a real display for the screenshot tools, and its picture.
#include "screen_window.h"

#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdio>

#include "app.h"
#include "host.h"
#include "inspect.h"
#include "panel.h"

QWidget* show_viewer(char** argv, const char* resource) {
    if (InitCVIRTEEx(nullptr, argv, nullptr) == 0) return nullptr;
    app_register_callbacks();
    panelhandle = LoadPanel(0, resource, PANEL);
    if (panelhandle <= 0) {
        std::fprintf(stderr, "%s\n", GetRuntimeErrorText());
        return nullptr;
    }
    // As the program attaches its views, so that the screenshot shows what a user sees.
    inspect_attach(panelhandle);
    QWidget* top = host::panel_top(panelhandle);
    top->move(0, 0);
    DisplayPanel(panelhandle);
    if (!QTest::qWaitForWindowExposed(top)) {
        std::fprintf(stderr, "the window was not shown\n");
        return nullptr;
    }
    top->activateWindow();
    QTest::qWait(300);
    return top;
}

bool save_window_shot(QWidget* top, const char* path) {
    const QRect frame = top->frameGeometry();
    const QPixmap shot = top->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (!shot.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    return true;
}
