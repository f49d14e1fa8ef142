#pragma once
// Timing a whole process as a user meets it: from its start to its exit,
// its output thrown away; and the median of such times.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// Seconds from the start to the exit of `command` (argv[0] a path), started
// in `folder` unless that is empty; a failure ends the benchmark. Started
// with posix_spawn, not fork: a fork copies the benchmark's own page tables
// (its pictures, a hundred megabytes) before the child can exec, which took
// 2.6 ms a start here, more than a shell's start of a program costs, and
// added to every process measured alike (a ratio against the floor looked
// that much nearer 1 than it is).
inline double RunOnce(const std::vector<std::string>& command, const std::string& folder = "")
{
    std::vector<char*> argv;
    for (const auto& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    int status = 0;
    if (!failed)
        waitpid(child, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", command[0].c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(end - start).count();
}

inline double MedianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace bench
