// SPDX-License-Identifier: GPL-3.0-or-later
// The recording stand-in: every operation the commands call is logged and answered from the script.
#include "recorder.h"

#include <cstdio>
#include <string>

#include "panel.h"

// Commands pass this handle on, so it shows up in the log: control 3 of this panel is recorded as
// "7/3".
int panelhandle = 7;

namespace recorder {

// The functions below read script at the moment they are called, so answers must be set before the
// command runs; calls then holds the entries in call order.
Script script;
std::vector<Call> calls;

// Both objects are global, so without this, answers and entries would carry over from one test to
// the next.
void reset() {
    script = Script{};
    calls.clear();
}

} // namespace recorder

using recorder::calls;
using recorder::script;

// Answers seed_size whichever attribute is asked for; the attribute is kept in the entry, so a
// wrong one shows only there.
int GetCtrlAttribute(int panel, int control, int attribute, int* value) {
    calls.push_back({"GetCtrlAttribute", attribute, std::to_string(panel) + "/" + std::to_string(control)});
    *value = script.seed_size;
    return 0;
}

// The target joins the function name because the last field holds the value: setting 12 on control
// 3 of panel 7 logs "SetCtrlAttribute 7/3", the attribute, "12".
int SetCtrlAttribute(int panel, int control, int attribute, int value) {
    calls.push_back({"SetCtrlAttribute " + std::to_string(panel) + "/" + std::to_string(control), attribute,
                     std::to_string(value)});
    return 0;
}

// Logs in the same form as the int overload, so the text "12" and the number 12 give equal
// entries.
int SetCtrlAttribute(int panel, int control, int attribute, const char* value) {
    calls.push_back(
        {"SetCtrlAttribute " + std::to_string(panel) + "/" + std::to_string(control), attribute, value});
    return 0;
}

int FontSelectPopup(const char* title, const char* sampleText, int monospacedOnly, char* typefaceName,
                    int* bold, int* underline, int* strikeOut, int* italic, int* justification,
                    int* textColor, int* fontSize, int minSize, int maxSize, int showDefaultFonts,
                    int allowMetaFonts) {
    // Folds four optional outputs into one flag, logged as 1 if at least one pointer is not null
    // and 0 if all are.
    const bool styles = underline || strikeOut || italic || justification;
    // Logged before the writes below, so the entry holds the typeface, bold, colour and size the
    // caller passed in. Those pointers are read unconditionally and must not be null.
    calls.push_back({"FontSelectPopup", 0,
                     std::string(title) + "|" + sampleText + "|" + std::to_string(monospacedOnly) + "|" +
                         typefaceName + "|" + std::to_string(*bold) + "|" + std::to_string(styles) + "|" +
                         std::to_string(*textColor) + "|" + std::to_string(*fontSize) + "|" +
                         std::to_string(minSize) + "|" + std::to_string(maxSize) + "|" +
                         std::to_string(showDefaultFonts) + "|" + std::to_string(allowMetaFonts)});
    // Writing is scripted apart from the result, so a test can pair changed outputs with whichever
    // return value it wants.
    if (script.font_writes) {
        std::snprintf(typefaceName, RT_TYPEFACE_MAX, "%s", script.typeface.c_str());
        *bold = script.bold;
        *textColor = script.color;
        *fontSize = script.size;
    }
    return script.font_result;
}

int FileSelectPopup(const char* defaultDirectory, const char* defaultPattern, const char* fileTypeList,
                    const char* title, int buttonLabel, int restrictDirectory, int restrictExtension,
                    int allowCancel, int allowMakeDirectory, char* pathName) {
    calls.push_back({"FileSelectPopup", 0,
                     std::string(defaultDirectory) + "|" + defaultPattern + "|" + fileTypeList + "|" + title +
                         "|" + std::to_string(buttonLabel) + "|" + std::to_string(restrictDirectory) + "|" +
                         std::to_string(restrictExtension) + "|" + std::to_string(allowCancel) + "|" +
                         std::to_string(allowMakeDirectory)});
    // The path is written whatever file_result says, and the caller's buffer must hold RT_PATH_MAX
    // characters.
    std::snprintf(pathName, RT_PATH_MAX, "%s", script.path.c_str());
    return script.file_result;
}

// Creates no file. Height is logged before width, so 600 high and 800 wide reads "600|800".
int SaveCtrlDisplayToFile(int panel, int control, int includeLabel, int height, int width, const char* path) {
    calls.push_back({"SaveCtrlDisplayToFile", 0,
                     std::to_string(panel) + "/" + std::to_string(control) + "|" +
                         std::to_string(includeLabel) + "|" + std::to_string(height) + "|" +
                         std::to_string(width) + "|" + path});
    return script.save_result;
}

// The pointer leads into script's own string, so it holds only until error_text is changed or
// reset runs. This call adds no entry to the log.
const char* GetRuntimeErrorText() {
    return script.error_text.c_str();
}

int MessagePopup(const char* title, const char* message) {
    calls.push_back({"MessagePopup", 0, std::string(title) + "|" + message});
    return 0;
}
