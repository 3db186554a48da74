#pragma once

#include <cstddef>

// What the test process holds at one moment, as /proc/self shows it. A test
// takes the figures before and after a run and compares them, to find
// descriptors or threads that the run left behind.

// The open file descriptors, without the one the count itself opens.
std::size_t openDescriptorCount();
// The threads of the process, the caller's included.
std::size_t threadCount();
