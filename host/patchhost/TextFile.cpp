#include "TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// A name beside the file that no other writer picks: this process's id and
// a count of its own.
std::string newFileBeside(const std::string& path) {
    static std::atomic<unsigned> count{0};
    return path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

bool writeTextFile(const std::string& path, const std::string& text, std::string& error) {
    std::string written = newFileBeside(path);
    struct stat old;
    const bool existed = ::stat(path.c_str(), &old) == 0;
    const mode_t mode = existed ? (old.st_mode & 07777) : 0666;
    int fd = ::open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        error = path + ": cannot write: " + std::strerror(errno);
        return false;
    }
    // An existing file keeps its permissions; a new one gets what the umask leaves.
    bool whole = (!existed || ::fchmod(fd, mode) == 0) && writeAll(fd, text) && ::fsync(fd) == 0;
    int failure = whole ? 0 : errno;
    if (::close(fd) != 0 && whole) {
        whole = false;
        failure = errno;
    }
    if (whole && ::rename(written.c_str(), path.c_str()) == 0) return true;
    if (whole) failure = errno;
    ::unlink(written.c_str());
    error = path + ": cannot write: " + std::strerror(failure);
    return false;
}
