// SPDX-License-Identifier: GPL-3.0-or-later
// Test seam of the run-time layer: canned dialog answers, captured messages and widget access.
#pragma once

#include <QRectF>
#include <QWidget>

#include <string>
#include <vector>

class QCustomPlot;

namespace seam {

// The next FileSelectPopup returns result without showing a dialog; path goes into its buffer
// unless result is VAL_NO_FILE_SELECTED. Answers are used first in, first out.
void queueFileAnswer(int result, const std::string& path);

// Arguments of the last FileSelectPopup call; calls counts every call since reset().
struct FileDialogCall {
    std::string directory, pattern, typeList, title;
    int buttonLabel = 0, restrictDirectory = 0, restrictExtension = 0, allowCancel = 0;
    int calls = 0;
};
const FileDialogCall& lastFileDialog();

// The next FontSelectPopup confirms these values (the size is held to the dialog's limits) or cancels.
struct FontAnswer {
    bool confirm = true;
    std::string typeface;
    int bold = 0, color = 0, size = 10;
};
void queueFontAnswer(const FontAnswer& answer);

// What the last FontSelectPopup was opened with; calls counts every call since reset().
struct FontDialogCall {
    std::string title, sample, typeface;
    int bold = 0, color = 0, size = 0, minSize = 0, maxSize = 0;
    bool styleOffered = false; // any of underline, strike-out, italic, justification given
    int calls = 0;
};
const FontDialogCall& lastFontDialog();

// While capturing, MessagePopup records its message instead of showing a box.
void captureMessages(bool on);
struct Message {
    std::string title, text;
};
const std::vector<Message>& messages();

// Widgets behind handles; null when the handle or id is unknown.
QWidget* panelWidget(int panel);
QWidget* control_widget(int panel, int control);
QCustomPlot* graph_plot(int panel, int control);

// The ovals of a graph, as drawn (rectangles normalised).
struct OvalInfo {
    QRectF rect;
    int color = 0, fill = 0;
};
std::vector<OvalInfo> ovals(int panel, int control);
int ovalCount(int panel, int control);
// Scatter plots (QCPGraphs) of a graph.
int graphCount(int panel, int control);
// Replots the graph has done since it was made.
int replotCount(int panel, int control);
// The handle the graph's next plot gets, to reach the end of the handle range without billions of plots.
void setNextPlotHandle(int panel, int control, int next);

// While set, an image replaced in place (its folder allows no new file) sees a disk with `freeBytes`
// free, whose writes fail with "No space left on device" once `writableBytes` more than the file held
// have been written. -1, -1 (and reset()): the real disk.
void simulateDisk(long long freeBytes, long long writableBytes);

// Drops queued answers, captured messages, recorded calls, undelivered commits, the error text and a
// simulated disk.
void reset();

} // namespace seam
