// Ticker without the host program: its thread started by a value, its
// ticks waited for, then stopped by a zero, after which nothing more comes.
#include <chrono>
#include <cstdio>

#include "patchhost/testing.h"

int main() {
    JPatch patch;
    std::string error;
    JModuleObj* ticker = patch.add("t", "Ticker", error);
    if (!ticker || !setSettings(*ticker, {{"period", "5"}}, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    JRecorder recorder(*ticker);
    JPatch::send(*ticker, 0, JValue(1));
    if (!recorder.waitForCount(3, std::chrono::seconds(30))) {
        std::fprintf(stderr, "failed: three ticks\n");
        return 1;
    }
    // The thread has ended once the zero is taken: the last tick is the count.
    JPatch::send(*ticker, 0, JValue(0));
    const std::vector<JRecorder::Broadcast> ticks = recorder.broadcasts();
    if (readOutput(*ticker, 0) == JValue(static_cast<int>(ticks.size())) && ticks.front().value == JValue(1))
        return 0;
    std::fprintf(stderr, "failed: ticks counted from 1, the last one on \"tick\"\n");
    return 1;
}
