/*
 * Finds plug-in libraries by name across a list of folders and tells which are already in the
 * process. Folder order matters to pluginPath, which stops at the first hit, but not to pluginsIn,
 * which merges the folders into one sorted list. File system errors go into local error codes that
 * are not reported.
 */
#include "patch/Plugins.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

const std::string pluginSuffix = ".so";

}  // namespace

std::string pluginPath(const std::string& nameOrPath, const std::vector<std::string>& folders) {
    if (nameOrPath.find('/') != std::string::npos) return nameOrPath;
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + nameOrPath + pluginSuffix;
        std::error_code failure;
        if (std::filesystem::exists(path, failure)) return path;
    }
    return std::string();
}

std::string pluginFolderOfProgram() {
    std::error_code failure;
    // The link's target is the program's real path; if it cannot be read, the path is empty and
    // the result is the relative "plugins".
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failure);
    return (program.parent_path() / "plugins").string();
}

bool isFolder(const std::string& path) {
    std::error_code failure;
    return std::filesystem::is_directory(path, failure);
}

bool isPluginLoaded(const std::string& path) {
    // RTLD_NOLOAD gives a handle only for a library already resident, so asking loads nothing.
    void* loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    // A successful dlopen adds a reference even here, so it is given back.
    if (loaded) dlclose(loaded);
    return loaded != nullptr;
}

std::vector<std::string> pluginsIn(const std::vector<std::string>& folders) {
    std::vector<std::string> names;
    for (const std::string& folder : folders) {
        std::error_code failure;
        // With an error code, a folder that cannot be opened yields an empty range and adds no
        // names.
        for (const auto& entry : std::filesystem::directory_iterator(folder, failure)) {
            std::error_code notAFile;
            if (!entry.is_regular_file(notAFile)) continue;
            std::string file = entry.path().filename().string();
            // Strictly longer, so a file named just ".so" gives no empty name; "echo.so" gives
            // "echo".
            if (file.size() > pluginSuffix.size() &&
                file.compare(file.size() - pluginSuffix.size(), pluginSuffix.size(), pluginSuffix) == 0)
                names.push_back(file.substr(0, file.size() - pluginSuffix.size()));
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}
