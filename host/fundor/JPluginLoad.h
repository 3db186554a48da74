#pragma once

#include <string>
#include <vector>

// What loading a plug-in's library as the host loads it came to: the
// library's stamp checked before any of its code runs, then its classes
// registered, each checked as it registers. For a plug-in's tests
// (patchhost/testing.h), on the thread that runs them; a library stays
// loaded until the program ends, as in the host.
struct JPluginLoad {
    // True when the library loaded and registered a class; else error says
    // why, as the host would.
    bool loaded = false;
    std::string error;
    // The lines the host warns with while it loads: a class ignored because
    // its name is taken, a class left out and why.
    std::vector<std::string> warnings;
};

// Loads the library at path: "patchhost/testing.h" names the plug-in's own
// as PLUGIN_FILE in a test built by add_host_plugin_test.
JPluginLoad loadPluginAsHost(const std::string& path);
