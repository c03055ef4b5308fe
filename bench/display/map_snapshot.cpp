// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the quantum-number map of a listing, or of the benchmark's synthetic table, through the real
// window on the offscreen platform and saves the graph as a PNG, to compare drawings by eye.
#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app.h"
#include "bench_settings.h"
#include "display.h"
#include "load_file.h"
#include "panel.h"
#include "seam.h"
#include "store_maker.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: map_snapshot OUT.png LISTING NQN A B SCALE [ITERATION [NORMALISE]]\n"
                         "       map_snapshot OUT.png synthetic ROWS\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Four is enough for the synthetic form; the listing form needs seven and is checked in its
    // own branch.
    if (argc < 4) return usage();
    const std::string out = argv[1], source = argv[2];
    // Must come before the run-time starts, as Qt picks its platform when the application is made.
    // The final 0 keeps a platform the environment already names.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (InitCVIRTEEx(nullptr, argv, nullptr) == 0) return 1;
    app_register_callbacks();
    panelhandle = LoadPanel(0, FITLENS_PANEL_UIR, PANEL);
    if (panelhandle <= 0) {
        std::fprintf(stderr, "cannot load %s: %s\n", FITLENS_PANEL_UIR, GetRuntimeErrorText());
        return 1;
    }
    DisplayPanel(panelhandle);
    // Lets the shown window handle its pending events before anything is drawn in it.
    QApplication::processEvents();

    if (source == "synthetic") {
        // The benchmark's map: its table and settings in mode 5.
        const int rows = std::atoi(argv[3]);
        store_install(make_store(2, rows, {synthetic_table(rows)}));
        set_display(5, rows);
    } else {
        if (argc < 7) return usage();
        SetCtrlVal(panelhandle, PANEL_NQN, std::atoi(argv[3]));
        // Messages are captured and the file dialog's answer is queued before load_file is called,
        // so the load runs with nobody at the window.
        seam::captureMessages(true);
        seam::queueFileAnswer(VAL_EXISTING_FILE_SELECTED, source);
        load_file(panelhandle, PANEL_LOAD, EVENT_COMMIT, nullptr, 0, 0);
        // Any message captured during the load counts as a failure, and the first one is printed
        // as the reason.
        if (!seam::messages().empty()) {
            std::fprintf(stderr, "%s\n", seam::messages().front().text.c_str());
            return 1;
        }
        SetCtrlVal(panelhandle, PANEL_QN_A, std::atoi(argv[4]));
        SetCtrlVal(panelhandle, PANEL_QN_B, std::atoi(argv[5]));
        SetCtrlVal(panelhandle, PANEL_SCALE, std::atof(argv[6]));
        // argc counts the program name, so ITERATION at argv[7] exists from argc 8 on. When it or
        // NORMALISE is left out, its control is not set here.
        if (argc > 7) SetCtrlVal(panelhandle, PANEL_ITERATION, std::atoi(argv[7]));
        if (argc > 8) SetCtrlVal(panelhandle, PANEL_NORMALIZE, std::atoi(argv[8]));
        show_every_change();
        SetCtrlVal(panelhandle, PANEL_PLOTMODE, 5);
    }
    // The commit is handed to Change_X directly to draw with the settings above. The replot it
    // queues is carried out by processEvents, so grabbing the graph before that could miss the new
    // map.
    Change_X(panelhandle, PANEL_PLOTMODE, EVENT_COMMIT, nullptr, 0, 0);
    QApplication::processEvents();

    QWidget* graph = seam::control_widget(panelhandle, PANEL_GRAPH);
    // No format is passed to save, so Qt chooses it from the suffix of OUT.
    if (!graph || !graph->grab().save(QString::fromStdString(out))) {
        std::fprintf(stderr, "cannot save %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %d bubbles\n", out.c_str(), seam::ovalCount(panelhandle, PANEL_GRAPH));
    return 0;
}
