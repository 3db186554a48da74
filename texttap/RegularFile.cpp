/*
 * Looks at what a name stands for twice: by stat before the open, so that something other than a
 * regular file is normally never opened, and by fstat on the descriptor, which no later change of
 * the name can affect. Refusals from both checks log the kind and return null; failed system calls
 * return null without a line.
 */
#include "texttap/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "pictel/JComponent.h"

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISDIR(mode)) return "a folder";
    return "not a regular file";
}

std::FILE* refused(const char* name, mode_t mode) {
    JComponent::debug(JString("JTextTapObj: not reading '" + std::string(name) + "': " + kindOf(mode) +
                              ", not a regular file"));
    return nullptr;
}

}  // namespace

std::FILE* openRegularFile(const char* name) {
    struct stat named;
    if (::stat(name, &named) != 0) return nullptr;
    if (!S_ISREG(named.st_mode)) return refused(name, named.st_mode);
    // Not waiting, in case a FIFO took the file's place since: what was
    // opened is looked at again.
    int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat opened;
    if (::fstat(fd, &opened) != 0) {
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        return refused(name, opened.st_mode);
    }
    // Setting the flags to 0 clears O_NONBLOCK, which only the open needed. Once fdopen succeeds,
    // the stream owns fd and fclose closes it; if either call fails, fd is still ours to close.
    std::FILE* file = ::fcntl(fd, F_SETFL, 0) == 0 ? ::fdopen(fd, "r") : nullptr;
    if (!file) ::close(fd);
    return file;
}
