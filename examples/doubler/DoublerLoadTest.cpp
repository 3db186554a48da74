// doubler.so loaded as the host loads it: its stamp read and checked, its
// class registered and checked, then a module of it in a patch. ctest runs
// it (add_host_plugin_test with LOADED, which names the library PLUGIN_FILE).
#include <cstdio>

#include "patchhost/testing.h"

int main() {
    const JPluginLoad load = loadPluginAsHost(PLUGIN_FILE);
    if (!load.loaded || !load.warnings.empty()) {
        std::fprintf(stderr, "%s\n", load.loaded ? load.warnings.front().c_str() : load.error.c_str());
        return 1;
    }
    JPatch patch;
    std::string error;
    JModuleObj* doubler = patch.add("double", "Doubler", error);
    if (!doubler) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    JPatch::send(*doubler, 0, JValue(4));
    if (readOutput(*doubler, 0) == JValue(8)) return 0;
    std::fprintf(stderr, "failed: 4 on \"in\" gives 8 on \"out\"\n");
    return 1;
}
