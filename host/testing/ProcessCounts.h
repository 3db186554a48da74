#pragma once

#include <cstddef>
#include <string>

// What the test process holds at one moment, as /proc/self shows it. A test
// takes the figures before and after a run and compares them, to find
// descriptors or threads that the run left behind.

// The open file descriptors, without the one the count itself opens.
std::size_t openDescriptorCount();
// The threads of the process, the caller's included.
std::size_t threadCount();
// The threads of the process that bear the name (pthread_setname_np).
std::size_t threadsNamed(const std::string& name);
