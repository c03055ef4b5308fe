// SPDX-License-Identifier: GPL-3.0-or-later
// Leak reports that are not ours, for every test that shows Qt widgets.

// fontconfig keeps its configuration cache until the process ends; LeakSanitizer reads this hook.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
