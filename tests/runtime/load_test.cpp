// SPDX-License-Identifier: GPL-3.0-or-later
// Loading panel resources: the search path, refused resources and their one-line reasons.
#include "common.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <string>

namespace {

// Checks loading by feeding LoadPanel resources with a single fault each, then a good one, then
// one whose callback is not registered. The faulty ones are built as text by form and control,
// written to a temporary file, and judged by the returned code and the error text. Start-up
// without a display is tried in a helper process, because this process has already started the
// run-time in main.
int recordNothing(int, int, int, void*, int, int) {
    return 0;
}

// The properties land directly under the top widget, ahead of the layout, so they belong to the
// panel; the controls become items of the layout.
std::string form(const std::string& topProperties, const std::string& controls) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>P</class>
 <widget class="QWidget" name="P">)" +
           topProperties + R"(
  <layout class="QVBoxLayout" name="l">)" +
           controls + R"(
  </layout>
 </widget>
</ui>
)";
}

// The id serves as both ctrlId and object name, so id 4 gives c4. The valueType property is
// written whatever type is passed, while the callback property appears only when a name is given.
std::string control(const std::string& cls, int id, const std::string& type,
                    const std::string& callback = "") {
    std::string s = "<item><widget class=\"" + cls + "\" name=\"c" + std::to_string(id) +
                    "\"><property name=\"ctrlId\" stdset=\"0\"><number>" + std::to_string(id) +
                    "</number></property><property name=\"valueType\" stdset=\"0\"><string>" + type +
                    "</string></property>";
    if (!callback.empty())
        s += "<property name=\"callback\" stdset=\"0\"><string>" + callback + "</string></property>";
    return s + "</widget></item>";
}

const std::string panelOne = R"(<property name="resourceId" stdset="0"><number>1</number></property>)";

// The name is used as the file's stem and as the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct BrokenCase {
    const char* name;
    std::string text; // empty: the file does not exist
    int code;
    const char* phrase;
};

class Broken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(Broken, IsRefusedWithOneLineNamingFileAndFault) {
    // Only "known" is registered, so a control naming 'foo' cannot be resolved.
    const CallbackEntry table[] = {{"known", recordNothing}};
    RegisterCallbacks(table);
    const BrokenCase& c = GetParam();
    const std::string file = std::string(c.name) + ".ui";
    // The missing case only composes a path in the temporary directory and writes nothing there.
    const std::string path = c.text.empty() ? tempDir() + "/" + file : writeTemp(file, c.text);
    EXPECT_EQ(LoadPanel(0, path.c_str(), 1), c.code);
    // Read straight after the failed load, so the text belongs to this case.
    const std::string reason = GetRuntimeErrorText();
    EXPECT_NE(reason.find(file), std::string::npos) << reason;
    EXPECT_NE(reason.find(c.phrase), std::string::npos) << reason;
    EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
}

// Each form differs from a loadable one in one respect. The malformed one is cut at 200
// characters, which falls inside the opening layout tag and leaves the elements unclosed. The
// close control case names 9 while the panel holds only control 4, and the other panel case
// declares 2 while the test asks for 1.
INSTANTIATE_TEST_SUITE_P(
    Resources, Broken,
    ::testing::Values(
        BrokenCase{"missing", "", RT_ERR_RESOURCE, "not found"},
        BrokenCase{"malformed", form(panelOne, control("QSpinBox", 4, "int")).substr(0, 200), RT_ERR_RESOURCE,
                   "malformed XML"},
        BrokenCase{"duplicate",
                   form(panelOne, control("QSpinBox", 4, "int") + control("QCheckBox", 4, "int")),
                   RT_ERR_DUPLICATE_ID, "control id 4 is used twice"},
        BrokenCase{"unknown_callback", form(panelOne, control("QPushButton", 26, "command", "foo")),
                   RT_ERR_CALLBACK, "control 26 names callback 'foo', which the program does not provide"},
        BrokenCase{"wrong_value_type", form(panelOne, control("QSpinBox", 4, "double")), RT_ERR_RESOURCE,
                   "valueType 'double'"},
        BrokenCase{"no_value_type", form(panelOne, control("QCheckBox", 4, "")), RT_ERR_RESOURCE,
                   "valueType ''"},
        BrokenCase{"other_panel",
                   form(R"(<property name="resourceId" stdset="0"><number>2</number></property>)",
                        control("QSpinBox", 4, "int")),
                   RT_ERR_RESOURCE, "holds panel 2, not panel 1"},
        BrokenCase{"no_resource_id", form("", control("QSpinBox", 4, "int")), RT_ERR_RESOURCE, "resourceId"},
        BrokenCase{
            "close_control_unknown",
            form(panelOne + R"(<property name="closeControl" stdset="0"><number>9</number></property>)",
                 control("QSpinBox", 4, "int")),
            RT_ERR_RESOURCE, "closeControl 9"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Load, FindsResourceBesideExecutableAndGivesDistinctHandles) {
    const CallbackEntry table[] = {{"record", recordNothing}};
    // Registration has to come before loading, since the panel names the 'record' callback and is
    // refused without it.
    RegisterCallbacks(table);
    const int a = LoadPanel(0, "runtime_panel.ui", 1);
    const int b = LoadPanel(0, "runtime_panel.ui", 1);
    EXPECT_GT(a, 0) << GetRuntimeErrorText();
    EXPECT_GT(b, 0);
    // Loading the same resource twice gives two panels, each with a handle of its own.
    EXPECT_NE(a, b);
    EXPECT_NE(seam::control_widget(a, ids::Graph), nullptr);
    EXPECT_NE(seam::graph_plot(a, ids::Graph), nullptr);
    EXPECT_EQ(seam::control_widget(a, 99), nullptr);
}

TEST(Load, CallbacksMustBeRegistered) {
    // The empty table must replace whatever an earlier test registered, or 'record' would still be
    // found.
    RegisterCallbacks({});
    EXPECT_EQ(LoadPanel(0, "runtime_panel.ui", 1), RT_ERR_CALLBACK);
    EXPECT_NE(std::string(GetRuntimeErrorText()).find("'record'"), std::string::npos);
}

TEST(Init, SecondCallSucceedsWhileRunning) {
    // The first call was made in main before the tests ran, so this one finds the run-time already
    // up.
    EXPECT_EQ(InitCVIRTEEx(nullptr, nullptr, nullptr), 1);
}

struct DisplayCase {
    const char* name;
    const char* platform; // null: unset
    const char* display;  // null: unset
    const char* expected;
};

class NoDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(NoDisplay, InitReportsWhetherADisplayOpens) {
    const DisplayCase& c = GetParam();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All three are cleared first because the helper would otherwise inherit them; main itself
    // sets the platform to offscreen when it is unset, which would make every case succeed.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    if (c.platform) env.insert("QT_QPA_PLATFORM", c.platform);
    if (c.display) env.insert("DISPLAY", c.display);
    QProcess helper;
    helper.setProcessEnvironment(env);
    helper.start(FITLENS_NODISPLAY_HELPER, {});
    // Waits up to 30 seconds, so a helper that hangs fails the test instead of stalling the run.
    ASSERT_TRUE(helper.waitForFinished(30000));
    const std::string out = helper.readAllStandardOutput().toStdString();
    // Qt aborts the process when it cannot open a platform, so a normal exit shows that the
    // failure was reported as a result instead.
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit) << helper.readAllStandardError().toStdString();
    EXPECT_NE(out.find(c.expected), std::string::npos) << out;
    // The helper exits with 3 when the result is 0 and with 4 otherwise, so the exit code must
    // agree with the printed line.
    EXPECT_EQ(helper.exitCode(), std::string(c.expected) == "init=0" ? 3 : 4);
}

// The unreachable case relies on no X server listening on display 97 of the machine running the
// tests.
INSTANTIATE_TEST_SUITE_P(Environments, NoDisplay,
                         ::testing::Values(DisplayCase{"unset", nullptr, nullptr, "init=0"},
                                           DisplayCase{"xcb_without_display", "xcb", nullptr, "init=0"},
                                           DisplayCase{"xcb_unreachable_server", "xcb", ":97", "init=0"},
                                           DisplayCase{"offscreen", "offscreen", nullptr, "init=1"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
