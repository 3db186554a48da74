#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The fastest of several runs of a program, as whole processes.
struct Run {
    double seconds = 1e9;
    std::size_t peak = 0;  // the largest resident memory, in bytes
};

// The best of `rounds` runs of the program (arguments[0], then its
// arguments), stdin, stdout and stderr on /dev/null. False, with a line on
// stderr, when a run fails.
bool bestRun(const std::vector<std::string>& arguments, int rounds, Run& best);
