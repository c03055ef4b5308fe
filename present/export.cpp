// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the graph as a 1900 x 1200 BMP image at a path the user names.
#include <string>

#include "present.h"

namespace {

constexpr int image_width = 1900;
constexpr int image_height = 1200;

} // namespace

int Output_Graph(int /*panel*/, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                 int /*eventData2*/) {
    if (event != EVENT_COMMIT) return 0;

    char path[RT_PATH_MAX] = "";
    const int chosen =
        FileSelectPopup("", "*.bmp", "", "Name for BMP file", VAL_OK_DONE_BUTTON, 0, 1, 1, 0, path);
    if (chosen == VAL_NO_FILE_SELECTED) return 0;
    if (chosen < 0) {
        // The user chose, but no usable path came back (one too long for the buffer): say so.
        std::string reason = GetRuntimeErrorText();
        if (reason.empty()) reason = "the file dialog failed";
        MessagePopup("Save graph", ("The graph could not be saved: " + reason).c_str());
        return 0;
    }
    path[RT_PATH_MAX - 1] = '\0';

    if (SaveCtrlDisplayToFile(panelhandle, PANEL_GRAPH, 0, image_height, image_width, path) >= 0) return 0;

    // The layer's reason usually names the path already; say it once.
    const std::string where(path);
    std::string reason = GetRuntimeErrorText();
    if (reason.empty()) reason = "the image could not be rendered or written";
    const std::string message = reason.find(where) != std::string::npos
                                    ? "The graph could not be saved: " + reason
                                    : "The graph could not be saved to \"" + where + "\": " + reason;
    MessagePopup("Save graph", message.c_str());
    return 0;
}
