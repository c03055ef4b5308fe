// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's command line: `fitlens [--nqn N] [FILE]`, --help and --version (no Qt; read before the
// run-time starts, so that --help needs no display).
#pragma once

#include <string>

// What the command line asks for.
struct CommandLine {
    enum class Action { run, help, version, bad };
    Action action = Action::run;
    int nqn = -1;      // quantum numbers per state given with --nqn; -1 when not given
    std::string file;  // the listing to open at start; empty for none
    std::string fault; // for a bad command line: what is wrong with it
};

// Reads argv[1..argc-1]. "--nqn N" (or "--nqn=N", N from 0 to 20 as the window takes), one FILE, "--" before
// a FILE that starts with '-'; --help or --version anywhere wins over the rest.
CommandLine parse_command_line(int argc, char* argv[]);

// The usage and options, as --help prints them.
std::string command_line_usage();

// "fitlens VERSION".
std::string command_line_version();
