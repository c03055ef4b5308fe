// SPDX-License-Identifier: GPL-3.0-or-later
// Entry point of the fitlens viewer.
#include "app.h"

int main(int argc, char* argv[]) {
    return app_main(argc, argv);
}
