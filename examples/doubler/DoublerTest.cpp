// Doubler without the host program: a patch of one module, a value into its
// input, and what it broadcast. ctest runs it (add_host_plugin_test).
#include <cstdio>

#include "patchhost/testing.h"

namespace {

int failures = 0;

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "failed: %s\n", what);
    ++failures;
}

}  // namespace

int main() {
    JPatch patch;
    std::string error;
    JModuleObj* doubler = patch.add("double", "Doubler", error);
    if (!doubler) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    JRecorder recorder(*doubler);
    JPatch::send(*doubler, 0, JValue(21));
    check(readOutput(*doubler, 0) == JValue(42), "21 on \"in\" gives 42 on \"out\"");
    check(recorder.broadcasts() == std::vector<JRecorder::Broadcast>{{0, JValue(42)}}, "one broadcast of 42");
    return failures == 0 ? 0 : 1;
}
