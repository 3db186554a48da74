#pragma once

#include <cstddef>

// Makes allocations of a chosen size fail as they do when memory runs out:
// the program that links FailingAllocation.cpp replaces the global operator
// new and delete, so every std::string, vector or new in it and in the
// libraries it loads goes through them. Only one may live at a time.
class FailingAllocation {
public:
    // While it lives, allocations of minimum to maximum bytes throw
    // std::bad_alloc, once the first `spared` of them have been made, until
    // `failing` of them have failed.
    FailingAllocation(std::size_t minimum, std::size_t maximum, int spared, int failing);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // The allocations made to fail so far.
    int failures() const;
};
