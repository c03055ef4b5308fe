// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's command line.
#include "command_line.h"

#include <charconv>
#include <string_view>

namespace {

// A count of quantum numbers per state as --nqn takes it, or -1.
int parse_nqn(std::string_view text) {
    int n = -1;
    // from_chars skips no blanks, takes no plus sign and reports overflow in ec. It stops at the
    // first character that is no digit, so for "3x" end points at the x and the comparison with
    // the end of the text refuses it.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < 0 || n > 20) return -1;
    return n;
}

// Starts from a fresh CommandLine, so a count or FILE already read is dropped and the caller gets
// only the fault.
CommandLine bad(std::string fault) {
    CommandLine c;
    c.action = CommandLine::Action::bad;
    c.fault = std::move(fault);
    return c;
}

} // namespace

CommandLine parse_command_line(int argc, char* argv[]) {
    CommandLine c;
    bool options = true;
    // A first pass of its own lets help and version win before anything is checked: "--nqn x
    // --help" prints the help, not a fault. It stops at "--", after which "--help" is a FILE name.
    for (int a = 1; a < argc; ++a) {
        const std::string_view arg = argv[a] ? argv[a] : "";
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            c.action = arg == "--version" ? CommandLine::Action::version : CommandLine::Action::help;
            return c;
        }
    }
    for (int a = 1; a < argc; ++a) {
        const std::string_view arg = argv[a] ? argv[a] : "";
        if (options && arg == "--") {
            // Only the first "--" is swallowed. With options off, a second one falls through to
            // the FILE branches, as does a name such as "-a.fit".
            options = false;
        } else if (options && (arg == "--nqn" || arg.rfind("--nqn=", 0) == 0)) {
            std::string_view value;
            if (arg == "--nqn") {
                if (a + 1 >= argc) return bad("--nqn needs a count of quantum numbers per state");
                // Stepping a here uses up the count, so the loop does not take it for FILE.
                value = argv[++a];
            } else {
                // 6 is the length of "--nqn=". With nothing after it the value is empty and
                // parse_nqn refuses it.
                value = arg.substr(6);
            }
            c.nqn = parse_nqn(value);
            if (c.nqn < 0)
                return bad("--nqn takes a whole number from 0 to 20, not \"" + std::string(value) + "\"");
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is one character long, so it does not get here and is taken as FILE.
            return bad("unknown option \"" + std::string(arg) + "\"");
        } else if (!c.file.empty()) {
            return bad("one FILE at most (\"" + c.file + "\" and \"" + std::string(arg) + "\" were given)");
        } else if (arg.empty()) {
            // Refusing an empty name keeps the test above sound, since an empty c.file there means
            // that no FILE has been taken yet.
            return bad("FILE is empty");
        } else {
            c.file = arg;
        }
    }
    return c;
}

std::string command_line_usage() {
    return "usage: fitlens [--nqn N] [FILE]\n"
           "       fitlens --help | --version\n"
           "Opens the window of the fitlens viewer and, when FILE is given, loads that fit listing.\n"
           "  --nqn N     read FILE with N quantum numbers per state (0 to 20); without it, the count\n"
           "              FILE was last read with in the window, else the count its rows fit, or when\n"
           "              they do not tell, the window's own count\n"
           "  --help      print this help and exit\n"
           "  --version   print the version and exit\n";
}

std::string command_line_version() {
    return "fitlens " FITLENS_VERSION "\n";
}
