// SPDX-License-Identifier: GPL-3.0-or-later
// The load callback: dialog, messages and panel writes around the listing scan.
#include "load_file.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "panel.h"
#include "scan.h"
#include "store.h"

char fitpath[RT_PATH_MAX] = "";
CtrlCallbackPtr load_redraw = nullptr;

namespace {

void refuse(const char* path, const std::string& reason) {
    std::string msg = "Cannot load \"" + std::string(path) + "\": " + reason;
    MessagePopup("Load fit listing", msg.c_str());
}

} // namespace

int load_file(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    int nqn = 0;
    GetCtrlVal(panelhandle, PANEL_NQN, &nqn);
    // The dialog writes into a buffer of its own so that a cancel leaves fitpath as it was.
    char path[RT_PATH_MAX] = "";
    const int chosen = FileSelectPopup("", "*.fit", "", "", VAL_OK_DONE_BUTTON, 0, 0, 1, 0, path);
    if (chosen == VAL_NO_FILE_SELECTED) return 0;
    if (chosen < 0) {
        // Nothing usable was chosen, but the user did choose: say why nothing is loaded.
        const std::string reason = GetRuntimeErrorText();
        const std::string msg = "Cannot load the chosen file: " +
                                (reason.empty() ? std::string("the file dialog failed") : reason);
        MessagePopup("Load fit listing", msg.c_str());
        return 0;
    }
    path[RT_PATH_MAX - 1] = '\0';

    std::string why;
    std::FILE* f = open_listing(path, why);
    if (!f) {
        refuse(path, why);
        return 0;
    }
    FitStore read = store_counts();
    ScanResult r = scan_stream(f, nqn, read);
    std::fclose(f);
    if (!r.ok) {
        refuse(path, r.reason);
        return 0;
    }

    std::memcpy(fitpath, path, sizeof fitpath);
    SetCtrlVal(panelhandle, PANEL_NPARAMS, read.nparams);
    SetCtrlVal(panelhandle, PANEL_NLINES, read.nlines);
    store_install(std::move(read));
    SetCtrlVal(panelhandle, PANEL_NITER, nblocks);
    SetCtrlAttribute(panelhandle, PANEL_ITERATION, ATTR_MAX_VALUE, nblocks);
    SetCtrlVal(panelhandle, PANEL_NLONG, nlong);
    SetCtrlVal(panelhandle, PANEL_NSHORT, nshort);
    if (load_redraw) load_redraw(panelhandle, PANEL_PLOTMODE, EVENT_COMMIT, nullptr, 0, 0);
    return 0;
}
