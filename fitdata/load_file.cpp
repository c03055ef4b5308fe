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
bool fit_incomplete = false;
std::string load_dialog_folder;
CtrlCallbackPtr load_redraw = nullptr;
NqnCheck load_nqn_check;

namespace {

LoadOutcome refused(const char* path, const std::string& reason) {
    return {false, "Cannot load \"" + std::string(path) + "\": " + reason};
}

// Tells load_progress that a read has begun, and that it has ended on every way out.
struct Progress {
    explicit Progress(const char* path) : path_(path) {
        if (load_progress) load_progress(path_, 1);
    }
    ~Progress() {
        if (load_progress) load_progress(path_, 0);
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

  private:
    const char* path_;
};

} // namespace

void (*load_progress)(const char* path, int reading) = nullptr;
void (*load_note)(const std::string& note) = nullptr;
bool (*load_may_replace)(const char* path) = nullptr;

LoadOutcome load_path(const char* path, int nqn, const std::function<std::string(const FitStore&)>& accept) {
    if (std::strlen(path) >= sizeof fitpath)
        return refused(path, "its path is longer than " + std::to_string(sizeof fitpath - 1) + " bytes");
    Progress progress(path);
    std::string why;
    std::FILE* f = open_listing(path, why);
    if (!f) return refused(path, why);
    FitStore read = store_counts();
    ScanResult r = scan_stream(f, nqn, read);
    if (!r.ok) {
        std::fclose(f);
        return refused(path, r.reason);
    }
    if (accept)
        if (std::string why = accept(read); !why.empty()) {
            std::fclose(f);
            return {false, std::move(why), true};
        }
    if (load_may_replace && !load_may_replace(path)) {
        std::fclose(f);
        return {false, {}, true};
    }
    // The same file again, as far as its first table, only for a listing that is installed: what its
    // rows say of the count.
    NqnCheck check{nqn, {}};
    std::rewind(f);
    check.rows = guess_nqn_stream(f);
    std::fclose(f);
    // The layout counts of a listing without a table would be the last listing's, beside this one's.
    if (read.tables.empty()) read.nlong = read.nshort = 0;

    std::memset(fitpath, 0, sizeof fitpath);
    std::memcpy(fitpath, path, std::strlen(path));
    SetCtrlVal(panelhandle, PANEL_NPARAMS, read.nparams);
    SetCtrlVal(panelhandle, PANEL_NLINES, read.nlines);
    const bool incomplete = read.incomplete;
    store_install(std::move(read));
    fit_incomplete = incomplete;
    SetCtrlVal(panelhandle, PANEL_NITER, nblocks);
    SetCtrlAttribute(panelhandle, PANEL_ITERATION, ATTR_MAX_VALUE, nblocks);
    // Positions A and B index the listing's quantum numbers of one state.
    SetCtrlAttribute(panelhandle, PANEL_QN_A, ATTR_MAX_VALUE, nqn > 0 ? nqn - 1 : 0);
    SetCtrlAttribute(panelhandle, PANEL_QN_B, ATTR_MAX_VALUE, nqn > 0 ? nqn - 1 : 0);
    SetCtrlVal(panelhandle, PANEL_NLONG, nlong);
    SetCtrlVal(panelhandle, PANEL_NSHORT, nshort);
    load_nqn_check = std::move(check);
    // Without an iteration the redraw shows no RMS figures: the last listing's must not stay.
    if (nblocks <= 0) {
        SetCtrlVal(panelhandle, PANEL_ITER_RMS, 0.0);
        SetCtrlVal(panelhandle, PANEL_RMS_ERROR, 0.0);
    }
    if (load_redraw) load_redraw(panelhandle, PANEL_PLOTMODE, EVENT_COMMIT, nullptr, 0, 0);
    const std::string note = incomplete
                                 ? "\"" + std::string(path) +
                                       "\" is incomplete (cut, or still being written): its unfinished "
                                       "last line is not read"
                                 : std::string();
    if (load_note) {
        load_note(note);
    } else if (!note.empty()) {
        // Said after the redraw's note, which it joins, so that the next redraw does not hide it at once.
        char before[1024] = "";
        GetCtrlVal(panelhandle, PANEL_STATUS, before, static_cast<int>(sizeof before));
        SetCtrlVal(panelhandle, PANEL_STATUS,
                   (before[0] != '\0' ? std::string(before) + "; " + note : note).c_str());
    }
    return {true, {}};
}

int load_file(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    int nqn = 0;
    GetCtrlVal(panelhandle, PANEL_NQN, &nqn);
    // The dialog writes into a buffer of its own so that a cancel leaves fitpath as it was.
    char path[RT_PATH_MAX] = "";
    const int chosen =
        FileSelectPopup(load_dialog_folder.c_str(), "*.fit", "", "", VAL_OK_DONE_BUTTON, 0, 0, 1, 0, path);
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

    const LoadOutcome outcome = load_path(path, nqn);
    if (!outcome.ok && !outcome.message.empty()) MessagePopup("Load fit listing", outcome.message.c_str());
    return 0;
}
