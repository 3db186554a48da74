// Counter without the host program: its yes/no and list settings given by
// name, the choice by its label, then what it counts and how it writes it.
#include <cstdio>

#include "patchhost/testing.h"

int main() {
    JPatch patch;
    std::string error;
    JModuleObj* counter = patch.add("c", "Counter", error);
    if (!counter || !setSettings(*counter, {{"skipZero", "yes"}, {"format", "hex"}}, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (int value : {5, 0, 7, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) JPatch::send(*counter, 0, JValue(value));
    int failures = 0;
    if (readOutput(*counter, 0) != JValue(11) || readOutput(*counter, 1) != JValue(std::string("b"))) {
        std::fprintf(stderr, "failed: eleven values that are not zero, counted in hex as b\n");
        ++failures;
    }
    setSettings(*counter, {{"format", "binary"}}, error);
    if (readOutput(*counter, 1) != JValue(std::string("00001011"))) {
        std::fprintf(stderr, "failed: the count in binary\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
