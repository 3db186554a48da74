#pragma once

// A property that a harness asserts of the code it drives. A violation
// aborts, which libFuzzer reports as a finding with the input that caused it.

#include <cstdio>
#include <cstdlib>

inline void require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property violated: %s\n", property);
    std::abort();
}
