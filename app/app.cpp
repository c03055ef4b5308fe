// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the event loop, quitting and the callback table.
#include "app.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "command_line.h"
#include "display.h"
#include "guess_nqn.h"
#include "inspect.h"
#include "load_file.h"
#include "panel.h"
#include "present.h"
#include "scan.h"
#include "store.h"

int running = 1;

int quit_selected(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    running = 0;
    return 0;
}

void app_register_callbacks() {
    static const CallbackEntry table[] = {
        {"load_file", load_file},     {"Change_X", Change_X},         {"change_axes", change_axes},
        {"Change_Font", Change_Font}, {"Output_Graph", Output_Graph}, {"quit_selected", quit_selected},
    };
    RegisterCallbacks(table);
    // The reader asks for a redraw at the end of every load; the views beside the panel hear of it.
    load_redraw = redraw_after_load;
}

namespace {

// What the load said of itself while the start-up load ran (load_note), joined to the count's note.
std::string start_note;

void keep_start_note(const std::string& note) {
    start_note = note;
}

std::string joined(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "; " + b;
}

// The count of quantum numbers to read `path` with, and why: --nqn, else the count it was last read
// with in the window, else the count its rows fit, else the window's own.
int start_nqn(int panel, const CommandLine& line, std::string& why) {
    if (line.nqn >= 0) {
        why = "as --nqn asked";
        return line.nqn;
    }
    int most = 0;
    GetCtrlAttribute(panel, PANEL_NQN, ATTR_MAX_VALUE, &most);
    const int remembered = inspect_remembered_nqn(line.file.c_str());
    if (remembered >= 0 && remembered <= most) {
        why = "the count it was last read with here";
        return remembered;
    }
    std::string unreadable;
    NqnGuess guess;
    if (std::FILE* f = open_listing(line.file.c_str(), unreadable)) {
        guess = guess_nqn_stream(f);
        std::fclose(f);
    }
    if (guess.nqn >= 0 && guess.nqn <= most) {
        why = "the count its rows fit";
        return guess.nqn;
    }
    int nqn = 0;
    GetCtrlVal(panel, PANEL_NQN, &nqn);
    const std::string reason = guess.nqn > most
                                   ? "they fit " + std::to_string(guess.nqn) + ", more than the window takes"
                               : !guess.reason.empty() ? guess.reason
                                                       : unreadable;
    why = "the window's count, as the rows do not tell: " + reason;
    return nqn;
}

// Loads the FILE of the command line as the Load command does once its dialog has given a path, with
// the count start_nqn chooses, which PANEL_NQN then shows so that a reload reads it the same way. The
// status line says which count was read with and why; a refusal goes there and to stderr, and the
// window opens empty.
void open_at_start(int panel, const CommandLine& line) {
    std::string why;
    const int nqn = start_nqn(panel, line, why);
    SetCtrlVal(panel, PANEL_NQN, nqn);
    // The load hands its own note to the status line; hold it so that the count's note goes with it.
    auto* const to_status = load_note;
    start_note.clear();
    load_note = keep_start_note;
    const LoadOutcome outcome = load_path(line.file.c_str(), nqn);
    load_note = to_status;
    std::string note =
        outcome.ok
            ? joined("Read with " + std::to_string(nqn) + " quantum numbers per state, " + why, start_note)
            : outcome.message;
    if (!outcome.ok) std::fprintf(stderr, "fitlens: %s\n", outcome.message.c_str());
    if (to_status) {
        to_status(note);
    } else {
        SetCtrlVal(panel, PANEL_STATUS, note.c_str());
    }
}

} // namespace

int app_main(int argc, char* argv[]) {
    // Read before the run-time starts: --help and --version need no display.
    const CommandLine line = parse_command_line(argc, argv);
    switch (line.action) {
    case CommandLine::Action::help:
        std::fputs(command_line_usage().c_str(), stdout);
        return 0;
    case CommandLine::Action::version:
        std::fputs(command_line_version().c_str(), stdout);
        return 0;
    case CommandLine::Action::bad:
        std::fprintf(stderr, "fitlens: %s\n%s", line.fault.c_str(), command_line_usage().c_str());
        return 2;
    case CommandLine::Action::run:
        break;
    }
    if (InitCVIRTEEx(nullptr, argv, nullptr) == 0) return -1;
    app_register_callbacks();
    panelhandle = LoadPanel(0, "vorl.uir", PANEL);
    if (panelhandle < 0) {
        // Without its panel the program has nothing to show: say why and fail.
        std::fprintf(stderr, "fitlens: %s\n", GetRuntimeErrorText());
        return 1;
    }
    inspect_attach(panelhandle);
    DisplayPanel(panelhandle);
    if (!line.file.empty()) {
        // The window lays itself out before the listing is read: laid out after it, the graph would draw
        // the whole listing again at every change of its size.
        LayOutPanels();
        open_at_start(panelhandle, line);
    }
    // For tests of the whole program: print the status line and the count of lines, and quit at once.
    const char* quit = std::getenv("FITLENS_QUIT_AFTER_OPEN");
    if (quit && *quit) {
        GetUserEvent(0, nullptr, nullptr);
        char status[2048] = "";
        GetCtrlVal(panelhandle, PANEL_STATUS, status, static_cast<int>(sizeof status));
        int nlines = 0;
        GetCtrlVal(panelhandle, PANEL_NLINES, &nlines);
        std::printf("status: %s\nlines: %d\n", status, nlines);
        running = 0;
    }
    while (running) GetUserEvent(1, nullptr, nullptr);
    store_release();
    return 0;
}
