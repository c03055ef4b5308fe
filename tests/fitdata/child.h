// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a piece of a test, or a program, in a child process, optionally under an address-space limit.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace child {

// AddressSanitizer reserves terabytes of address space, so it cannot run under RLIMIT_AS.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool under_asan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool under_asan = true;
#else
constexpr bool under_asan = false;
#endif
#else
constexpr bool under_asan = false;
#endif

// Bytes of address space this process has mapped now.
inline std::size_t address_space() {
    std::ifstream in("/proc/self/statm");
    std::size_t pages = 0;
    in >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Exit status of fn() run in a forked child whose address space may grow by at most `room` bytes more
// (0: no limit); a child that is killed by a signal (or by the alarm after 20 s) gives 128 + signal.
inline int in_child(const std::function<int()>& fn, std::size_t room = 0) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
        if (room > 0) {
            rlimit lim{};
            lim.rlim_cur = lim.rlim_max = address_space() + room;
            if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(125);
        }
        _exit(fn());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Outcome {
    int code = -1; // exit status, or 128 + signal
    std::string out, err;
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs `args` (args[0] is the program) with stdout going to `stdout_path` (a temporary file when
// empty) and stderr captured, under an address-space limit of `limit` bytes when not 0, for at most
// 20 s.
inline Outcome run(const std::vector<std::string>& args, std::string stdout_path = "",
                   std::size_t limit = 0) {
    std::string dir = testing::TempDir();
    std::string tag = std::to_string(getpid());
    std::string out_file = dir + "fitlens-child-out-" + tag, err_file = dir + "fitlens-child-err-" + tag;
    bool own_out = stdout_path.empty();
    if (own_out) stdout_path = out_file;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
        int o = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
        if (limit > 0) {
            rlimit lim{};
            lim.rlim_cur = lim.rlim_max = limit;
            if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(125);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Outcome r;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (own_out) r.out = slurp(out_file);
    r.err = slurp(err_file);
    std::remove(out_file.c_str());
    std::remove(err_file.c_str());
    return r;
}

} // namespace child
