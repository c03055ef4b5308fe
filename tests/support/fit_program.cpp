// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <vector>

namespace fit_program {
namespace fs = std::filesystem;

// Finds the fitting program, or builds it once per process, and runs it in a child process on
// inputs copied to a fresh temporary folder. copy_inputs() makes that folder for one name, and
// run() starts the program there with its output gathered in a file. The failures handled here
// come back as an empty path or -1.
fs::path source_dir() {
    return fs::path(FITLENS_TEST_FIT_PROGRAM_DIR);
}

fs::path inputs_dir() {
    return fs::path(FITLENS_TEST_CORPUS_DIR) / "inputs";
}

namespace {

fs::path fresh_dir(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return {};
    return fs::path(buf.data());
}

// Runs argv in `cwd` with stdout and stderr into `out`; the exit status, or -1.
int spawn(const std::vector<std::string>& argv, const fs::path& cwd, const fs::path& out) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // _exit skips the exit handlers and stdio buffers inherited from the parent. 127 is the
        // shell's status for a command that could not be run.
        if (chdir(cwd.c_str()) != 0) _exit(127);
        // Opened after chdir, so a relative `out` is looked up inside `cwd`.
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    // A child ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

fs::path program(std::string* why) {
    static std::once_flag once;
    static fs::path built;
    static std::string failure;
    // The outcome is kept for later calls, failure included, so a failed build is not tried again.
    std::call_once(once, [] {
        if (access(FITLENS_TEST_SPFIT, X_OK) == 0) {
            built = FITLENS_TEST_SPFIT;
            return;
        }
        fs::path script = source_dir() / "build.sh";
        if (!fs::exists(script)) {
            failure = "the fitting program's source is absent: " + script.string();
            return;
        }
        fs::path dir = fresh_dir("fitlens-spfit");
        if (dir.empty()) {
            failure = "cannot make a folder for the fitting program";
            return;
        }
        int rc = spawn({"sh", script.string(), dir.string()}, dir, dir / "build.log");
        if (rc != 0 || !fs::exists(dir / "spfit")) {
            failure = "building the fitting program failed; see " + (dir / "build.log").string();
            return;
        }
        built = dir / "spfit";
    });
    // Empty on success, so `why` is overwritten either way.
    if (why) *why = failure;
    return built;
}

fs::path copy_inputs(const std::string& name) {
    fs::path from = inputs_dir();
    if (!fs::exists(from / (name + ".par")) || !fs::exists(from / (name + ".lin"))) return {};
    fs::path dir = fresh_dir(("fitlens-run-" + name).c_str());
    if (dir.empty()) return {};
    for (const char* ext : {".par", ".lin"}) {
        std::error_code ec;
        fs::copy_file(from / (name + ext), dir / (name + ext), ec);
        if (ec) return {};
        // copy_file carries the source's permissions over, so a read-only input would give a
        // read-only copy.
        fs::permissions(dir / (name + ext), fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::add, ec);
    }
    return dir;
}

// The name is passed without a folder because the child already runs inside `folder`.
int run(const fs::path& folder, const std::string& name) {
    fs::path p = program();
    if (p.empty()) return -1;
    return spawn({p.string(), name}, folder, folder / (name + ".out"));
}

} // namespace fit_program
