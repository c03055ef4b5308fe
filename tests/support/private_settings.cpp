// SPDX-License-Identifier: GPL-3.0-or-later
// Every test process that may start the viewer keeps its settings in a folder of its own, made at start
// and removed at exit: no test reads or writes the user's settings, and no test sees another's.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct PrivateSettings {
    std::string dir;
    PrivateSettings() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fitlens-test-settings-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir = pattern;
        // Without a folder of its own the settings go nowhere a user keeps anything.
        setenv("FITLENS_SETTINGS_DIR", dir.empty() ? "/nonexistent/fitlens-test-settings" : dir.c_str(), 1);
    }
    ~PrivateSettings() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
};

const PrivateSettings private_settings;

} // namespace
