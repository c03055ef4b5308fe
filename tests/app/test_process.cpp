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

namespace {

const std::string exe = FITLENS_EXE;
const std::string no_display = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
// fontconfig keeps its cache until the process ends: under LeakSanitizer a window that quits normally
// would fail on it (tests/support/lsan_suppressions.cpp says the same for in-process tests).
std::string lsan_suppressions() {
    const fs::path file = fs::temp_directory_path() / ("fitlens-lsan-" + std::to_string(getpid()) + ".supp");
    std::ofstream(file) << "leak:libfontconfig.so\n";
    return file.string();
}

// Opens the window headless and quits once the command line's file is loaded, printing the status line
// and the lines count.
const std::string open_and_quit =
    "env QT_QPA_PLATFORM=offscreen FITLENS_QUIT_AFTER_OPEN=1 LSAN_OPTIONS=suppressions=" +
    lsan_suppressions() + " ";

// What `command` prints on stdout alone, and on stderr alone.
Outcome stdout_of(const std::string& command) {
    return run("( " + command + " 2> /dev/null )");
}
Outcome stderr_of(const std::string& command) {
    return run("( " + command + " 2>&1 > /dev/null )");
}

std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

} // namespace

TEST(CommandLine, HelpAndVersionPrintAndExitZeroWithoutADisplay) {
    struct Case {
        const char* option;
        std::string printed;
    };
    const Case cases[] = {{"--help", "usage: fitlens [--nqn N] [FILE]\n"},
                          {"-h", "usage: fitlens [--nqn N] [FILE]\n"},
                          {"--version", "fitlens " FITLENS_VERSION "\n"},
                          // --help wins over the rest: nothing is opened.
                          {"--nqn 3 /no/such.fit --help", "usage: fitlens [--nqn N] [FILE]\n"}};
    for (const Case& c : cases) {
        const std::string command = no_display + quoted(exe) + " " + c.option;
        Outcome out = stdout_of(command);
        EXPECT_EQ(out.code, 0) << c.option << ": " << out.output;
        EXPECT_EQ(out.output.rfind(c.printed, 0), 0u) << c.option << ": " << out.output;
        Outcome err = stderr_of(command);
        EXPECT_EQ(err.output, "") << c.option;
    }
    Outcome help = stdout_of(no_display + quoted(exe) + " --help");
    for (const char* option : {"--nqn N", "--help", "--version"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option << " is not in the help";
}

TEST(CommandLine, ABadCommandLinePrintsUsageOnStderrAndExitsTwo) {
    struct Case {
        const char* args;
        const char* fault;
    };
    const Case cases[] = {{"--bogus", "unknown option \"--bogus\""}, {"--nqn", "--nqn needs a count"},
                          {"--nqn three a.fit", "not \"three\""},    {"--nqn=-1 a.fit", "not \"-1\""},
                          {"--nqn 21 a.fit", "from 0 to 20"},        {"a.fit b.fit", "one FILE at most"}};
    for (const Case& c : cases) {
        const std::string command = no_display + quoted(exe) + " " + c.args;
        Outcome err = stderr_of(command);
        EXPECT_EQ(err.code, 2) << c.args << ": " << err.output;
        EXPECT_EQ(err.output.rfind("fitlens: ", 0), 0u) << c.args << ": " << err.output;
        EXPECT_NE(err.output.find(c.fault), std::string::npos) << c.args << ": " << err.output;
        EXPECT_NE(err.output.find("usage: fitlens [--nqn N] [FILE]"), std::string::npos) << c.args;
        EXPECT_EQ(stdout_of(command).output, "") << c.args;
    }
}

TEST(CommandLine, AFileThatCannotBeReadIsSaidAndTheWindowStillOpens) {
    const fs::path dir = fs::temp_directory_path() / ("fitlens-start-" + std::to_string(getpid()));
    fs::create_directories(dir);
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {{(dir / "no_such.fit").string(), "cannot open it: No such file or directory"},
                          {dir.string(), "it is a directory, not a regular file"}};
    for (const Case& c : cases) {
        const std::string message = "Cannot load \"" + c.path + "\": " + c.reason;
        const std::string command = open_and_quit + quoted(exe) + " " + quoted(c.path);
        Outcome err = stderr_of(command);
        EXPECT_EQ(err.code, 0) << err.output; // the window opened and quit as asked
        // Qt's offscreen platform may add warnings of its own; the message is one line of its own.
        EXPECT_NE(("\n" + err.output).find("\nfitlens: " + message + "\n"), std::string::npos) << err.output;
        Outcome out = stdout_of(command);
        EXPECT_EQ(out.output, "status: " + message + "\nlines: 0\n");
    }
    fs::remove_all(dir);
}

TEST(CommandLine, TheFileIsOpenedWithTheCountAskedOrTheOneItsRowsFit) {
    struct Case {
        std::string args;
        const char* said; // what the status line begins with
        int nlines;       // the listing's LINES REQUESTED
    };
    const std::string small = quoted(FITDATA_FIXTURES "/small.fit");
    const Case cases[] = {
        {small, "Read with 3 quantum numbers per state, the count its rows fit", 200},
        {quoted(APP_FIXTURES "/two_qn.fit"), "Read with 2 quantum numbers per state, the count its rows fit",
         200},
        {"--nqn 2 " + small, "Read with 2 quantum numbers per state, as --nqn asked", 200},
        {"--nqn=3 " + small, "Read with 3 quantum numbers per state, as --nqn asked", 200},
        // No line table: the window's count, and why.
        {quoted(APP_FIXTURES "/no_table.fit"),
         "Read with 3 quantum numbers per state, the window's count, as the rows do not tell: it has no line "
         "table",
         200},
    };
    for (const Case& c : cases) {
        Outcome out = stdout_of(open_and_quit + quoted(exe) + " " + c.args);
        EXPECT_EQ(out.code, 0) << c.args << ": " << out.output;
        const std::string status = "status: ";
        const auto at = out.output.find(status);
        ASSERT_NE(at, std::string::npos) << c.args << ": " << out.output;
        EXPECT_NE(out.output.find(c.said, at), std::string::npos) << c.args << ": " << out.output;
        EXPECT_NE(out.output.find("\nlines: " + std::to_string(c.nlines) + "\n"), std::string::npos)
            << c.args << ": " << out.output;
    }
}

TEST(CommandLine, TheCountAFileWasLastReadWithIsKeptForTheNextRun) {
    // Two runs with one settings folder, as a user's two sessions: the first reads the file with the
    // count asked, the second (no --nqn) with that one, not the count its rows fit; another file still
    // goes by its rows.
    const fs::path settings = fs::temp_directory_path() / ("fitlens-kept-count-" + std::to_string(getpid()));
    fs::remove_all(settings);
    fs::create_directories(settings);
    const std::string with = "FITLENS_SETTINGS_DIR=" + quoted(settings.string()) + " ";
    const std::string small = quoted(FITDATA_FIXTURES "/small.fit");
    struct Case {
        std::string args;
        const char* said;
    };
    const Case runs[] = {
        {"--nqn 2 " + small, "Read with 2 quantum numbers per state, as --nqn asked"},
        {small, "Read with 2 quantum numbers per state, the count it was last read with here"},
        {quoted(APP_FIXTURES "/two_qn.fit"), "Read with 2 quantum numbers per state, the count its rows fit"},
        {"--nqn 3 " + small, "Read with 3 quantum numbers per state, as --nqn asked"},
        {small, "Read with 3 quantum numbers per state, the count it was last read with here"},
    };
    for (const Case& c : runs) {
        Outcome out = stdout_of(open_and_quit + with + quoted(exe) + " " + c.args);
        EXPECT_EQ(out.code, 0) << c.args << ": " << out.output;
        const auto at = out.output.find("status: ");
        ASSERT_NE(at, std::string::npos) << c.args << ": " << out.output;
        EXPECT_NE(out.output.find(c.said, at), std::string::npos) << c.args << ": " << out.output;
    }
    fs::remove_all(settings);
}
