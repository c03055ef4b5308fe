// SPDX-License-Identifier: GPL-3.0-or-later
// The fitlens executable as a whole process: start-up failures and their exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int code = -1000;
    std::string output;
};

// Runs a shell command and returns its exit code and what it printed (stdout and stderr).
Outcome run(const std::string& command) {
    Outcome out;
    // Qt warns on stderr when XDG_RUNTIME_DIR is unset (as for root in CI); give it one of its own. The
    // program's settings go to a folder of its own too, never the user's.
    const std::string env = "export XDG_RUNTIME_DIR=$(mktemp -d) FITLENS_SETTINGS_DIR=$(mktemp -d); ";
    FILE* pipe = popen((env + command + " 2>&1; echo \"#rc=$?\"").c_str(), "r");
    if (!pipe) return out;
    std::array<char, 512> buf{};
    while (fgets(buf.data(), buf.size(), pipe)) out.output += buf.data();
    pclose(pipe);
    auto at = out.output.rfind("#rc=");
    if (at != std::string::npos) {
        out.code = std::stoi(out.output.substr(at + 4));
        out.output.erase(at);
    }
    return out;
}

// A folder holding a copy of the executable and, optionally, a panel resource of our choosing.
fs::path stage(const std::string& name, const std::string* resource) {
    fs::path dir = fs::temp_directory_path() / ("fitlens-app-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(FITLENS_EXE, dir / "fitlens");
    fs::permissions(dir / "fitlens", fs::perms::owner_all);
    if (resource) std::ofstream(dir / "vorl.uir") << *resource;
    return dir;
}

} // namespace

TEST(Process, NoDisplayExitsWithMinusOneAndShowsNothing) {
    Outcome out = run("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" FITLENS_EXE "'");
    EXPECT_EQ(out.code, 255) << out.output; // -1 as a process exit code
}

TEST(Process, MissingPanelResourceExitsWithOneAndNamesIt) {
    fs::path dir = stage("missing", nullptr);
    Outcome out = run("cd '" + dir.string() + "' && QT_QPA_PLATFORM=offscreen ./fitlens");
    EXPECT_EQ(out.code, 1);
    EXPECT_NE(out.output.find("vorl.uir"), std::string::npos) << out.output;
    EXPECT_EQ(std::count(out.output.begin(), out.output.end(), '\n'), 1) << out.output;
    fs::remove_all(dir);
}

TEST(Process, BrokenPanelResourcesAreRefusedWithTheirFault) {
    struct Case {
        const char* name;
        std::string resource;
        const char* phrase; // part of the reason the message must carry
    };
    const std::string head =
        R"(<?xml version="1.0" encoding="UTF-8"?><ui version="4.0"><widget class="QWidget" name="PANEL">
<property name="resourceId" stdset="0"><number>1</number></property><layout class="QVBoxLayout">)";
    const std::string tail = "</layout></widget></ui>";
    auto button = [](int id, const char* callback) {
        return std::string(R"(<item><widget class="QPushButton" name="b)") + std::to_string(id) +
               R"("><property name="ctrlId" stdset="0"><number>)" + std::to_string(id) +
               R"(</number></property><property name="valueType" stdset="0"><string>command</string></property>
<property name="callback" stdset="0"><string>)" +
               callback + "</string></property></widget></item>";
    };
    const Case cases[] = {
        {"malformed", "<ui version=\"4.0\"><widget class=\"QWidget\"", "vorl.uir"},
        {"unknown-callback", head + button(2, "no_such_callback") + tail, "no_such_callback"},
        {"duplicate-id", head + button(2, "quit_selected") + button(2, "load_file") + tail, "2"},
    };
    for (const Case& c : cases) {
        fs::path dir = stage(c.name, &c.resource);
        Outcome out = run("cd '" + dir.string() + "' && QT_QPA_PLATFORM=offscreen ./fitlens");
        EXPECT_EQ(out.code, 1) << c.name << ": " << out.output;
        EXPECT_NE(out.output.find("vorl.uir"), std::string::npos) << c.name << ": " << out.output;
        EXPECT_NE(out.output.find(c.phrase), std::string::npos) << c.name << ": " << out.output;
        fs::remove_all(dir);
    }
}
