#include "PageFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "fundor/ControlBytes.h"
#include "hostside/JModuleHostSide.h"

namespace {

// The module's fileName setting, or an empty name.
std::string fileNameOf(JModuleObj& module) {
    JArray properties = module.getProperties();
    for (int n = 0; n < properties.size(); ++n)
        if (auto* text = dynamic_cast<JStringProperty*>(&properties[n]);
            text && text->getName() == "fileName")
            return text->value.str();
    return std::string();
}

// Why the text module cannot read the file, or an empty reason. What is no
// regular file it does not open, nor does this: a FIFO that nobody writes to
// would hold an open for reading.
std::string openFailure(const std::string& fileName) {
    struct stat named;
    if (::stat(fileName.c_str(), &named) != 0) return std::strerror(errno);
    if (!S_ISREG(named.st_mode)) return "not a regular file";
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return std::string();
}

}  // namespace

void reportUnreadablePageFiles(PatchDocument& document) {
    for (JModuleObj* module : document.patch.modules()) {
        if (std::strcmp(module->className(), "JTextTapObj") != 0) continue;
        const std::string fileName = fileNameOf(*module);
        if (fileName.empty()) continue;
        const std::string failure = openFailure(fileName);
        if (failure.empty()) continue;
        std::error_code unknown;
        const std::string folder = std::filesystem::current_path(unknown).string();
        const std::string line = hostSide(*module).name() + ": cannot open '" + fileName +
                                 "', looked for from " + folder + ": " + failure;
        std::fprintf(stderr, "%s\n", escapeControlBytes(line).c_str());
    }
}
