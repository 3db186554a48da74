#include "fundor/JPlugin.h"

#include <dlfcn.h>

#include <filesystem>

#include "fundor/JClassRegistry.h"
#include "fundor/JObject.h"
#include "fundor/PluginCall.h"
#include "fundor/PluginStampReader.h"

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "; ") + line;
    return text;
}

// Who holds a class that a library registered again, and what to do.
std::string takenBy(const std::string& className) {
    const std::string holder = classHolder(className);
    if (holder.empty()) return " (the host holds it: give the class another name)";
    return " (" + holder + " holds it: give one of the two classes another name)";
}

}  // namespace

bool loadPlugin(const std::string& path, std::string& error, std::vector<std::string>& warnings) {
    // Only a file: a FIFO or a device would hold the loader's read for ever.
    std::error_code failure;
    if (!std::filesystem::is_regular_file(path, failure)) {
        error = path + (failure ? ": " + failure.message() : std::string(": not a regular file"));
        return false;
    }
    const std::string library = std::filesystem::path(path).filename().string();
    // A library loaded before registered its classes then; one rebuilt since
    // cannot take the place of the code that its modules run.
    if (void* loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
        dlclose(loaded);
        warnings.push_back(library +
                           " is loaded already: the library loaded first stays until the host restarts");
        return true;
    }
    // Before any of its code runs: a library built for another SDK or C++
    // library ABI may already corrupt memory in its static initialisers.
    std::vector<JPluginStamp> stamps;
    std::string badStamp;
    const bool read = readPluginStamps(path, stamps, badStamp);
    if (!badStamp.empty()) {
        error = library + ": " + badStamp + ": rebuild it against this host's SDK";
        return false;
    }
    if (read) {
        if (std::string mismatch = stampMismatch(stamps); !mismatch.empty()) {
            error = library + " " + mismatch;
            return false;
        }
    }
    JRegistrationRecord record(library);
    // A crash in a static initialiser that registers no class names the library.
    PluginCall loading("", library.c_str(), "load");
    // Never closed once it registered: the prototypes and their code must
    // outlive every module.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = reason ? reason : ("cannot load " + path);
        return false;
    }
    for (const std::string& name : record.refused)
        warnings.push_back(library + ": the class '" + name + "' is already registered; this one is ignored" +
                           takenBy(name));
    if (record.taken.empty() && record.refused.empty()) {
        error = record.failed.empty() ? library + " registered no module class"
                                      : library + ": " + joined(record.failed);
        // So that a load of it again says so again.
        dlclose(handle);
        return false;
    }
    for (const std::string& failure : record.failed)
        warnings.push_back(library + ": " + failure + "; the class is left out");
    return true;
}

bool loadPlugin(const std::string& path, std::string& error) {
    std::vector<std::string> warnings;
    return loadPlugin(path, error, warnings);
}
