// SPDX-License-Identifier: GPL-3.0-or-later
// Shared fixture of the run-time tests.
#include "common.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <fstream>

namespace {
// Gives each fixture test a freshly loaded, visible panel and an empty call list. SetUp clears the
// state left by earlier tests and registers the callback before LoadPanel, and recordCallback then
// appends to the list that recorded() shares with the tests.
int recordCallback(int panel, int control, int event, void* data, int e1, int e2) {
    recorded().push_back({panel, control, event, data, e1, e2});
    return 0;
}
} // namespace

std::vector<CallbackCall>& recorded() {
    static std::vector<CallbackCall> calls;
    return calls;
}

void PanelTest::SetUp() {
    seam::reset();
    recorded().clear();
    const CallbackEntry table[] = {{"record", recordCallback}};
    RegisterCallbacks(table);
    panel = LoadPanel(0, "runtime_panel.ui", 1);
    ASSERT_GT(panel, 0) << GetRuntimeErrorText();
    ASSERT_EQ(DisplayPanel(panel), 0);
    QApplication::processEvents();
}

void PanelTest::TearDown() {
    // The lookup can give null, for instance when loading failed and panel is not a valid handle.
    if (QWidget* top = seam::panelWidget(panel)) {
        top->hide();
        top->deleteLater();
    }
    QApplication::processEvents();
}

std::string tempDir() {
    static QTemporaryDir dir;
    return dir.path().toStdString();
}

std::string writeTemp(const std::string& name, const std::string& text) {
    const std::string path = tempDir() + "/" + name;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}
