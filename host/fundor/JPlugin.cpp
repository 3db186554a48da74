#include "fundor/JPlugin.h"

#include <dlfcn.h>

#include <filesystem>

#include "fundor/JObject.h"
#include "fundor/PluginStampReader.h"

bool loadPlugin(const std::string& path, std::string& error, std::vector<std::string>& warnings) {
    // Only a file: a FIFO or a device would hold the loader's read for ever.
    std::error_code failure;
    if (!std::filesystem::is_regular_file(path, failure)) {
        error = path + (failure ? ": " + failure.message() : std::string(": not a regular file"));
        return false;
    }
    // A library loaded before registered its classes then.
    if (dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD) != nullptr) return true;
    const std::string library = std::filesystem::path(path).filename().string();
    // Before any of its code runs: a library built for another SDK or C++
    // library ABI may already corrupt memory in its static initialisers.
    std::vector<JPluginStamp> stamps;
    if (readPluginStamps(path, stamps)) {
        if (std::string mismatch = stampMismatch(stamps); !mismatch.empty()) {
            error = library + " " + mismatch + ": rebuild it against this host's SDK";
            return false;
        }
    }
    JRegistrationRecord record;
    // Never closed once it registered: the prototypes and their code must
    // outlive every module.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = reason ? reason : ("cannot load " + path);
        return false;
    }
    for (const std::string& name : record.refused)
        warnings.push_back(library + ": the class '" + name + "' is already registered; this one is ignored");
    if (record.taken.empty() && record.refused.empty()) {
        error = library + " registered no module class";
        // So that a load of it again says so again.
        dlclose(handle);
        return false;
    }
    return true;
}

bool loadPlugin(const std::string& path, std::string& error) {
    std::vector<std::string> warnings;
    return loadPlugin(path, error, warnings);
}
