// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the run-time in the environment it was given and reports the result (no display: 0).
#include "userint.h"

#include <cstdio>

int main(int, char** argv) {
    const int result = InitCVIRTEEx(nullptr, argv, nullptr);
    std::printf("init=%d\n", result);
    return result == 0 ? 3 : 4;
}
