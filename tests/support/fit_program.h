// SPDX-License-Identifier: GPL-3.0-or-later
// The real fitting program for tests that run a fit: built once per test process from its source
// beside the project, and a writable copy of one of its example inputs to run it on. Tests that need it
// skip when the source is absent.
#pragma once

#include <filesystem>
#include <string>

namespace fit_program {

// The folder holding the program's source and build script, and the folder of its example inputs.
std::filesystem::path source_dir();
std::filesystem::path inputs_dir();

// The built program (an executable file), or an empty path when it cannot be built; `why` then says
// why. The one built with the tests, or else built on the first call into a folder of this test
// process's own.
std::filesystem::path program(std::string* why = nullptr);

// A fresh folder holding NAME.par and NAME.lin copied from the example inputs (the program rewrites
// NAME.par, and the inputs may be read-only). Empty when the inputs are missing.
std::filesystem::path copy_inputs(const std::string& name);

// Runs the program on NAME in `folder` (no shell; its output goes to `folder`/NAME.out). Returns its
// exit status, or -1 when it could not be started.
int run(const std::filesystem::path& folder, const std::string& name);

} // namespace fit_program

// Skips the current test when the fitting program cannot be built here.
#define FIT_PROGRAM_OR_SKIP()                                                                                \
    do {                                                                                                     \
        std::string why_;                                                                                    \
        if (fit_program::program(&why_).empty()) GTEST_SKIP() << why_;                                       \
    } while (0)
