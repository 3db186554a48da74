// Smoother without the host program: its setting given by name, values in,
// the smoothed values out.
#include <cstdio>

#include "patchhost/testing.h"

// From 0 at factor 0.25, the first 8 gives 0 + 0.25 * 8 = 2 and the second 2 + 0.25 * (8 - 2) =
// 3.5.
int main() {
    JPatch patch;
    std::string error;
    JModuleObj* smoother = patch.add("s", "Smoother", error);
    if (!smoother || !setSettings(*smoother, {{"factor", "0.25"}}, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Made before the sends, so that it records both broadcasts.
    JRecorder recorder(*smoother);
    JPatch::send(*smoother, 0, JValue(8.0));
    JPatch::send(*smoother, 0, JValue(8.0));
    const std::vector<JRecorder::Broadcast> expected = {{0, JValue(2.0)}, {0, JValue(3.5)}};
    // The order matters: the refused setting fills error, which the last comparison then reads.
    if (recorder.broadcasts() == expected && !setSettings(*smoother, {{"factor", "1.5"}}, error) &&
        error == "factor takes a real from 0.0 to 1.0, not '1.5'")
        return 0;
    std::fprintf(stderr, "failed: 8 twice at 0.25 gives 2 then 3.5, and 1.5 is refused (%s)\n",
                 error.c_str());
    return 1;
}
