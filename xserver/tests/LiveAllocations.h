#pragma once

#include <cstddef>

// The blocks that operator new has handed out and operator delete has not
// yet taken back, in the whole test program that links LiveAllocations.cpp
// (which replaces the global operators). A run that gives back all it took
// leaves the figure where it was.
std::size_t liveAllocations();
