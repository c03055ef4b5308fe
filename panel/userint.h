// SPDX-License-Identifier: GPL-3.0-or-later
// The user-interface run-time contract: panels, controls, the graph and the dialogs, as plain C++.
//
// The program calls these operations only; runtime/ implements them over Qt 6 Widgets and QCustomPlot.
// Every operation that can fail returns a negative code (one of the RT_ERR_* values) and changes
// nothing; handles, ids and types are checked. No Qt type appears here.
#pragma once

#include <span>

// ---- events ---------------------------------------------------------------------------------------
enum {
    EVENT_NONE = 0,
    EVENT_COMMIT = 1, // the only event the program acts on
    EVENT_VAL_CHANGED = 2,
    EVENT_LEFT_CLICK = 3,
    EVENT_CLOSE = 4,
};

// ---- error codes ----------------------------------------------------------------------------------
enum {
    RT_OK = 0,
    RT_ERR_NOT_INITIALISED = -1,
    RT_ERR_BAD_PANEL = -2,
    RT_ERR_BAD_CONTROL = -3,
    RT_ERR_WRONG_TYPE = -4,
    RT_ERR_BAD_ATTRIBUTE = -5,
    RT_ERR_BAD_VALUE = -6,
    RT_ERR_BAD_HANDLE = -7,
    RT_ERR_RESOURCE = -8, // missing or malformed panel resource
    RT_ERR_CALLBACK = -9, // the resource names a callback the program did not register
    RT_ERR_DUPLICATE_ID = -10,
    RT_ERR_IO = -11, // a file could not be written; GetRuntimeErrorText() says why
};

// SetAxisScalingMode's result when a manual range went beyond what the graph can show and the range
// nearest to it that the graph can show was applied instead.
enum { RT_RANGE_ADJUSTED = 1 };

// The graph shows coordinates of magnitude up to RT_GRAPH_LIMIT only: autoscale leaves out points
// beyond it (and values that are not finite), and manual ranges are held within it.
constexpr double RT_GRAPH_LIMIT = 1e249;

// ---- value types of controls (also the element types of PlotXY) -----------------------------------
enum {
    VAL_INTEGER = 1,
    VAL_DOUBLE = 4,
};

// ---- plot styles (the numbers the redraw passes) --------------------------------------------------
enum {
    VAL_SCATTER = 2,      // markers only, points not joined
    VAL_EMPTY_SQUARE = 0, // point style
    VAL_SOLID = 1,        // line style
};

// ---- colours: 0xRRGGBB; VAL_TRANSPARENT as a fill means no fill ------------------------------------
enum {
    VAL_RED = 0xFF0000,
    VAL_BLACK = 0x000000,
    VAL_WHITE = 0xFFFFFF,
    VAL_TRANSPARENT = 0x1000000,
};

// ---- graph axes and scaling modes -----------------------------------------------------------------
enum {
    VAL_XAXIS = 0,
    VAL_LEFT_YAXIS = 1,
    VAL_MANUAL = 0,
    VAL_AUTOSCALE = 1,
};

// ---- attributes -----------------------------------------------------------------------------------
// ATTR_MAX_VALUE and ATTR_XYLABEL_POINT_SIZE carry the numbers the program is known to pass; the rest
// are this layer's own. The graph has three text groups: its label (LABEL), the axis names (XYNAME)
// and the numbers along the axes (XYLABEL), each with typeface (string), point size, bold and colour.
enum {
    ATTR_MAX_VALUE = 730,
    ATTR_MIN_VALUE = 731,
    ATTR_LABEL_FONT = 1100, // typeface, const char* / char[256]
    ATTR_LABEL_POINT_SIZE = 1101,
    ATTR_LABEL_BOLD = 1102,
    ATTR_LABEL_COLOR = 1103,
    ATTR_XYNAME_FONT = 1105,
    ATTR_XYNAME_POINT_SIZE = 1106,
    ATTR_XYNAME_BOLD = 1107,
    ATTR_XYNAME_COLOR = 1108,
    ATTR_XYLABEL_FONT = 1110,
    ATTR_XYLABEL_BOLD = 1112,
    ATTR_XYLABEL_COLOR = 1113,
    ATTR_XYLABEL_POINT_SIZE = 1115,
    ATTR_LABEL_TEXT = 1120, // the graph's own label text (string)
    ATTR_XNAME = 1121,      // the x axis's name (string)
    ATTR_YNAME = 1122,      // the left y axis's name (string)
};

// ---- file dialog button label ---------------------------------------------------------------------
enum {
    VAL_LOAD_BUTTON = 0,
    VAL_SAVE_BUTTON = 1,
    VAL_SELECT_BUTTON = 2,
    VAL_OK_DONE_BUTTON = 3,
};

// FileSelectPopup results.
enum {
    VAL_NO_FILE_SELECTED = 0,
    VAL_EXISTING_FILE_SELECTED = 1,
    VAL_NEW_FILE_SELECTED = 2,
};

// FontSelectPopup results.
enum {
    VAL_FONT_CANCELLED = 0,
    VAL_FONT_CHOSEN = 1,
};

constexpr int RT_PATH_MAX = 260;     // path buffers, terminator included
constexpr int RT_TYPEFACE_MAX = 256; // typeface buffers, terminator included

// The six-argument control callback.
using CtrlCallbackPtr = int (*)(int panel, int control, int event, void* callbackData, int eventData1,
                                int eventData2);

// One entry of the table that binds the resource's callback names to the program's functions.
struct CallbackEntry {
    const char* name;
    CtrlCallbackPtr function;
};

// Registers the callbacks that panel resources may name. Call before LoadPanel; a later call replaces
// the table. The entries are copied.
void RegisterCallbacks(std::span<const CallbackEntry> table);

// Starts the run-time. argv is null-terminated. Returns 1 on success and 0 when no display can be
// opened (then nothing else may be called).
int InitCVIRTEEx(void* instance, char** argv, void* reserved);

// Loads the panel with the given resource id from a panel resource file (found as given, beside the
// executable, or in the data folder installed beside it: ../share/fitlens from the executable's folder).
// Returns a positive panel handle, or a negative code; GetRuntimeErrorText() then names the file and the
// fault.
int LoadPanel(int parent, const char* fileName, int resourceId);

int DisplayPanel(int panel);

// Lays out the panels shown as their pending layout requests ask, and delivers no other event: a
// window just shown takes its size before a long task draws into it. Returns 0, or a negative code
// before InitCVIRTEEx.
int LayOutPanels();

// Waits (waitMode 1) until a commit has been delivered and its callback has returned. Stores the panel
// and control of that commit where the pointers are not null. Returns the control id, or a negative code.
int GetUserEvent(int waitMode, int* panel, int* control);

// Control values, typed. A get or set whose type does not match the control returns RT_ERR_WRONG_TYPE
// and changes nothing. SetCtrlVal never causes a callback. A numeric value is coerced to the control's
// range; a double round-trips exactly.
int GetCtrlVal(int panel, int control, int* value);
int GetCtrlVal(int panel, int control, double* value);
int GetCtrlVal(int panel, int control, char* value, int size); // text read-outs
int SetCtrlVal(int panel, int control, int value);
int SetCtrlVal(int panel, int control, double value);
int SetCtrlVal(int panel, int control, const char* value);

int GetCtrlAttribute(int panel, int control, int attribute, int* value);
int GetCtrlAttribute(int panel, int control, int attribute, double* value);
int GetCtrlAttribute(int panel, int control, int attribute, char* value); // value holds RT_TYPEFACE_MAX
int SetCtrlAttribute(int panel, int control, int attribute, int value);
int SetCtrlAttribute(int panel, int control, int attribute, double value);
int SetCtrlAttribute(int panel, int control, int attribute, const char* value);

// File dialog, opened in defaultDirectory (empty: the current folder). defaultFileSpec is the filter
// ("*.fit"), or a name without wildcards proposed in the dialog ("a-lines.csv", filter "*.csv");
// restrictExtension holds the user to its extension; without it, a Save dialog gives a name typed without an
// extension the one of the file type shown (the first of defaultFileSpec and fileTypeList, "*.svg;*.pdf").
// Returns VAL_NO_FILE_SELECTED on cancel, else an existing or new file; the path goes into pathName
// (RT_PATH_MAX bytes). A chosen path that does not fit pathName gives a negative code, and
// GetRuntimeErrorText() names it.
int FileSelectPopup(const char* defaultDirectory, const char* defaultFileSpec, const char* fileTypeList,
                    const char* title, int buttonLabel, int restrictDirectory, int restrictExtension,
                    int allowCancel, int allowMakeDirectory, char* pathName);

// Font dialog over the typeface, bold, colour and point size (held to minSize..maxSize). The four
// in/out values change only when the user confirms. The style pointers may be null: not offered.
int FontSelectPopup(const char* title, const char* sampleText, int monospacedOnly, char* typefaceName,
                    int* bold, int* underline, int* strikeOut, int* italic, int* justification,
                    int* textColor, int* fontSize, int minSize, int maxSize, int showDefaultFonts,
                    int allowMetaFonts);

// Modal message box.
int MessagePopup(const char* title, const char* message);

// Colour from components, each clamped to 0..255.
int MakeColor(int red, int green, int blue);

// Graph plots. Each returns a distinct positive handle, or a negative code. The element types name
// what x and y point to (VAL_INTEGER or VAL_DOUBLE); the data are copied.
int PlotXY(int panel, int control, const void* x, const void* y, int numberOfPoints, int xType, int yType,
           int plotStyle, int pointStyle, int lineStyle, int pointFrequency, int color);
// Hollow (or filled) ellipse inscribed in the rectangle (x1,y1)-(x2,y2), in graph coordinates. A corner
// that is not finite or lies beyond RT_GRAPH_LIMIT gives RT_ERR_BAD_VALUE.
int PlotOval(int panel, int control, double x1, double y1, double x2, double y2, int color, int fillColor);
// plotHandle -1 removes every plot. Returns 0 on success.
int DeleteGraphPlot(int panel, int control, int plotHandle, int refresh);

// Axis scaling. With VAL_AUTOSCALE the range arguments are ignored; GetAxisScalingMode returns the
// range the axis shows now, autoscaled or not. A manual range is swapped when reversed and widened
// around a single value; one beyond what the graph can show is brought within RT_GRAPH_LIMIT (result
// RT_RANGE_ADJUSTED), and one that is not finite gives RT_ERR_BAD_VALUE and keeps the range in force.
int SetAxisScalingMode(int panel, int control, int axis, int mode, double min, double max);
int GetAxisScalingMode(int panel, int control, int axis, int* mode, double* min, double* max);

// Renders the control at width x height pixels (with its label only if includeLabel) and writes an
// uncompressed 24-bit BMP, replacing an existing file (in place when its folder allows no new file, and
// then only when its disk has room for the whole image). A failure leaves an existing file as it was.
// Negative code on failure; GetRuntimeErrorText gives the system's reason.
int SaveCtrlDisplayToFile(int panel, int control, int includeLabel, int height, int width, const char* path);

// The reason for the last failure of LoadPanel or SaveCtrlDisplayToFile (empty when none).
const char* GetRuntimeErrorText();
