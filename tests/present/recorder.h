// SPDX-License-Identifier: GPL-3.0-or-later
// A recording stand-in for the run-time operations the font and export commands call.
#pragma once

#include <string>
#include <vector>

namespace recorder {

// One call on the stand-in: the operation, its attribute (or 0) and its value as text.
struct Call {
    std::string operation;
    int attribute = 0;
    std::string value;
    bool operator==(const Call&) const = default;
};

// How the stand-in answers.
struct Script {
    int seed_size = 12;      // what GetCtrlAttribute reports for the axis numbers' size
    int font_result = 1;     // FontSelectPopup's result
    bool font_writes = true; // whether FontSelectPopup writes the answer below into its arguments
    std::string typeface = "DejaVu Serif";
    int bold = 1, color = 0x00AA33, size = 17;
    int file_result = 2; // FileSelectPopup's result
    std::string path = "/tmp/x.bmp";
    int save_result = 0;    // SaveCtrlDisplayToFile's result
    std::string error_text; // GetRuntimeErrorText's text
};

extern Script script;
extern std::vector<Call> calls;

void reset();

} // namespace recorder
