#include "fundor/JPluginLoad.h"

#include "fundor/JPlugin.h"

JPluginLoad loadPluginAsHost(const std::string& path) {
    JPluginLoad load;
    load.loaded = loadPlugin(path, load.error, load.warnings);
    return load;
}
