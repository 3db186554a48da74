#include "fundor/JPlugin.h"

#include <dlfcn.h>

bool loadPlugin(const std::string& path, std::string& error) {
    // Never closed: registered prototypes and their code must outlive every module.
    if (dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) != nullptr) return true;
    const char* reason = dlerror();
    error = reason ? reason : ("cannot load " + path);
    return false;
}
