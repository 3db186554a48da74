#include "patch/TextFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include "patch/PatchLimits.h"

namespace {

// How long a write waits for a FIFO's reader to take more.
constexpr std::chrono::milliseconds stalledReaderTimeout{2000};

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A name beside the file that no other writer picks: this process's id and
// a count of its own. Short whatever the file's name, so that it fits where
// the file's name itself only just fits.
std::string newFileBeside(const std::string& file) {
    static std::atomic<unsigned> count{0};
    return folderOf(file) + ".patchhost-" + std::to_string(::getpid()) + "-" + std::to_string(count++) +
           ".new";
}

// The name that the links at path end at, which may not exist yet (a link
// to a file still to be written). False with errno set when a link cannot
// be read or they go on too long.
bool followLinks(const std::string& path, std::string& file) {
    file = path;
    for (int followed = 0;; ++followed) {
        struct stat named;
        if (::lstat(file.c_str(), &named) != 0) return errno == ENOENT;
        if (!S_ISLNK(named.st_mode)) return true;
        if (followed == mostLinksFollowed) {
            errno = ELOOP;
            return false;
        }
        char target[PATH_MAX];
        ssize_t length = ::readlink(file.c_str(), target, sizeof target);
        if (length < 0) return false;
        if (static_cast<size_t>(length) == sizeof target) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::string linkText(target, static_cast<size_t>(length));
        file = linkText.front() == '/' ? linkText : folderOf(file) + linkText;
    }
}

// Writes the whole text to fd, which may not block: a FIFO whose reader
// stops taking gets stalledReaderTimeout for each pause, then the write
// fails with ETIMEDOUT.
bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            int woken = ::poll(&ready, 1, static_cast<int>(stalledReaderTimeout.count()));
            if (woken < 0 && errno == EINTR) continue;
            if (woken <= 0) {
                errno = woken == 0 ? ETIMEDOUT : errno;
                return false;
            }
            continue;
        }
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

// Writes the text and closes fd; errno says why when it fails.
bool writeAndClose(int fd, const std::string& text, bool isRegular) {
    bool whole = writeAll(fd, text) && (!isRegular || ::fsync(fd) == 0);
    int failure = errno;
    if (::close(fd) != 0 && whole) return false;
    errno = failure;
    return whole;
}

bool failed(const std::string& path, int failure, std::string& error) {
    error = path + ": cannot write: " + std::strerror(failure);
    return false;
}

// Writes over what stands at path: a FIFO, a device or a terminal takes
// the text as it comes; a regular file is emptied first. Opened without
// waiting: a FIFO that nobody reads is refused at once.
bool writeInPlace(const std::string& path, const std::string& text, std::string& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 && errno == ENXIO) {
        error = path + ": cannot write: nothing reads from it";
        return false;
    }
    if (fd < 0) return failed(path, errno, error);
    struct stat opened;
    const bool isRegular = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    if (isRegular && ::ftruncate(fd, 0) != 0) {
        int failure = errno;
        ::close(fd);
        return failed(path, failure, error);
    }
    return writeAndClose(fd, text, isRegular) || failed(path, errno, error);
}

// How a write beside the file came out.
enum class Beside { written, failed, folderRefused };

// Writes the text to a new file beside file and renames it over file; the
// new file is gone again when that fails.
Beside writeBeside(const std::string& file, const std::string& text, const struct stat* old, int& failure) {
    const mode_t mode = old ? (old->st_mode & 07777) : 0666;
    std::string written;
    int fd = -1;
    do {
        written = newFileBeside(file);
        fd = ::open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EEXIST);
    if (fd < 0) {
        failure = errno;
        return failure == EACCES || failure == EPERM ? Beside::folderRefused : Beside::failed;
    }
    // An existing file keeps its permissions; a new one gets what the umask leaves.
    if ((old && ::fchmod(fd, mode) != 0) || !writeAndClose(fd, text, true) ||
        ::rename(written.c_str(), file.c_str()) != 0) {
        failure = errno;
        ::unlink(written.c_str());
        return Beside::failed;
    }
    return Beside::written;
}

}  // namespace

bool writeTextFile(const std::string& path, const std::string& text, std::string& error) {
    struct stat named;
    const bool exists = ::stat(path.c_str(), &named) == 0;
    if (!exists && errno != ENOENT) return failed(path, errno, error);
    if (exists && !S_ISREG(named.st_mode)) return writeInPlace(path, text, error);
    std::string file;
    if (!followLinks(path, file)) return failed(path, errno, error);
    // A name that is no path of the file (a descriptor's link to a file
    // that was deleted) can only be written through.
    struct stat found;
    if (exists &&
        (::stat(file.c_str(), &found) != 0 || found.st_dev != named.st_dev || found.st_ino != named.st_ino))
        return writeInPlace(path, text, error);
    int failure = 0;
    switch (writeBeside(file, text, exists ? &named : nullptr, failure)) {
        case Beside::written:
            return true;
        case Beside::folderRefused:
            // A file that may be written in a folder that may not be: as
            // any editor does, the file itself takes the text.
            if (exists) return writeInPlace(path, text, error);
            break;
        case Beside::failed:
            break;
    }
    return failed(path, failure, error);
}
