#include "PageFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "fundor/JLineQueue.h"
#include "hostside/JModuleHostSide.h"

namespace {

// Why the file cannot be opened for reading, or an empty reason. What is no
// regular file is not opened, which the text module refuses too: a FIFO that
// nobody writes to would hold an open for reading.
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
        const std::string fileName = module->fileToRead().str();
        if (fileName.empty()) continue;
        const std::string failure = openFailure(fileName);
        if (failure.empty()) continue;
        std::error_code unknown;
        const std::string folder = std::filesystem::current_path(unknown).string();
        const std::string line = hostSide(*module).name() + ": cannot open '" + fileName +
                                 "', looked for from " + folder + ": " + failure;
        JLineQueue::standardError().writeLine(line);
    }
}
