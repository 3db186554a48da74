/*
 * Spawns the program once per round, one run at a time, and folds each run's wall time and peak
 * memory into the caller's Run. The first failed spawn, wait or exit status ends the loop.
 */
#include "BestRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

extern char** environ;

bool bestRun(const std::vector<std::string>& arguments, int rounds, Run& best) {
    using Clock = std::chrono::steady_clock;
    std::vector<char*> argv;
    // The pointers borrow from `arguments`, whose strings must stay unchanged until the last
    // spawn.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The warnings a benchmark's own patch earns (a key for each entry that
    // no class has) would cost the run the writing of each line.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    bool ran = true;
    for (int round = 0; round < rounds && ran; ++round) {
        const Clock::time_point start = Clock::now();
        pid_t child = 0;
        int status = 0;
        rusage usage{};
        // posix_spawn does not search PATH, so argv[0] must be a path. wait4 gives this child's
        // usage, not a maximum over earlier rounds.
        ran = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
              wait4(child, &status, 0, &usage) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        best.seconds = std::min(best.seconds, seconds);
        // Linux counts ru_maxrss in KiB, so 2048 becomes 2097152 bytes. The largest round is kept,
        // unlike the time.
        best.peak = std::max(best.peak, static_cast<std::size_t>(usage.ru_maxrss) * 1024);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (!ran) std::fprintf(stderr, "%s did not run cleanly\n", argv[0]);
    return ran;
}
