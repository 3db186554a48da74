/*
 * Tells whether a file's content has changed since a stamp of it was taken. A stat is compared
 * first; only when that differs is the file read whole and its hash compared, so the usual check
 * costs no reading.
 */
#include "patch/FileStamp.h"

#include <fstream>
#include <iterator>

namespace {

// FNV-1a: a change of any byte changes it, which is all that is asked of it.
uint64_t hashOf(std::string_view text) {
    constexpr uint64_t offsetBasis = 14695981039346656037ull;
    constexpr uint64_t prime = 1099511628211ull;
    uint64_t hash = offsetBasis;
    // Read as unsigned char, since a negative char would set the high bits of the hash too. The
    // product wraps at 64 bits, which unsigned arithmetic defines.
    for (unsigned char byte : text) hash = (hash ^ byte) * prime;
    return hash;
}

int64_t nanosecondsOf(const struct timespec& time) {
    constexpr int64_t perSecond = 1000000000;
    return static_cast<int64_t>(time.tv_sec) * perSecond + time.tv_nsec;
}

// Leaves out exists and the hash, so the caller checks known.exists first.
bool sameLook(const FileStamp& a, const struct stat& b) {
    return a.device == b.st_dev && a.inode == b.st_ino && a.size == b.st_size &&
           a.modifiedNanoseconds == nanosecondsOf(b.st_mtim);
}

}  // namespace

// Stricter than changedSince: a file that was only touched is unequal here, as its time differs.
bool operator==(const FileStamp& a, const FileStamp& b) {
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modifiedNanoseconds == b.modifiedNanoseconds && a.contentHash == b.contentHash;
}

FileStamp stampOf(const struct stat& file, std::string_view text) {
    return FileStamp{true, file.st_dev, file.st_ino, file.st_size, nanosecondsOf(file.st_mtim), hashOf(text)};
}

FileStamp stampOf(const std::string& path) {
    struct stat file;
    // Only a regular file is opened: a FIFO would wait for a writer.
    if (::stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return FileStamp();
    // Opened after the stat: if a write comes in between, the stamp keeps the older time, and a
    // later look that finds a newer one reads the file again.
    std::ifstream in(path, std::ios::binary);
    if (!in) return FileStamp();
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in.bad() ? FileStamp() : stampOf(file, text);
}

bool changedSince(const std::string& path, const FileStamp& known, FileStamp& now) {
    struct stat file;
    if (::stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) {
        now = FileStamp();
        return false;
    }
    if (known.exists && sameLook(known, file)) {
        now = known;
        return false;
    }
    now = stampOf(path);
    // A touched file has the same hash and gives false, while now carries its new time, so a
    // caller that keeps it is spared the reading next time.
    return now.exists && (!known.exists || now.contentHash != known.contentHash);
}

std::string changedOnDiskReason(const std::string& path) {
    return path + " was changed by another program since the host read or last saved it";
}
