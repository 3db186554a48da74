#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

// What a file was when the host last read or wrote it, to tell whether
// another program has written it since: its identity (device, inode), size
// and time, which a look at it compares at once, and a hash of its content,
// which decides when those differ (a file written again with the same
// bytes, or only touched, is unchanged).
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNanoseconds = 0;
    uint64_t contentHash = 0;
};

bool operator==(const FileStamp& a, const FileStamp& b);

// The stamp of a file that holds the text, as stat found it.
FileStamp stampOf(const struct stat& file, std::string_view text);
// The file at path as it is now, read whole; exists is false when it
// cannot be read or is no regular file (a FIFO, a device).
FileStamp stampOf(const std::string& path);

// Whether the file at path holds other bytes than known says, as a write
// of another program leaves it: a save over it would lose them. A file that
// is gone has nothing to lose, nor has one that is no regular file; one that
// has come where there was none has.
// now is the stamp as it is, for the caller to keep when it is unchanged.
// Reads the file only when its identity, size or time differ from known.
bool changedSince(const std::string& path, const FileStamp& known, FileStamp& now);

// What a save says when it would write over another program's change.
std::string changedOnDiskReason(const std::string& path);
