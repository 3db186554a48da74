// Whether another program changed a file since the host read or wrote it:
// by its bytes, whatever became of its identity, size and time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "patch/FileStamp.h"
#include "testing/TempFolder.h"

namespace {

// Checks what changedSince reports after various things happen to a file between two looks at it.
// Each row of the table runs in its own temporary folder: the file is written and stamped, the
// row's function acts on it, and the answer is compared with the row's flag. A second test takes
// its stamp where no file exists yet and then makes one.
struct Meanwhile {
    const char* what;
    std::function<void(TempFolder& folder, const std::string& path)> happens;
    bool changed;
};

// The rename puts a different file under the name even where the bytes are equal, which is what
// the rows calling this need.
void replaceByRename(TempFolder& folder, const std::string& path, const std::string& text) {
    const std::string written = folder.write("editor.tmp", text);
    ASSERT_EQ(std::rename(written.c_str(), path.c_str()), 0);
}

const Meanwhile meanwhile[] = {
    {"nothing", [](TempFolder&, const std::string&) {}, false},
    {"a line appended",
     [](TempFolder& folder, const std::string&) { folder.write("p.patch", "module a Print\n#\n"); }, true},
    {"the same bytes written anew under the name",
     [](TempFolder& folder, const std::string& path) { replaceByRename(folder, path, "module a Print\n"); },
     false},
    {"other bytes of the same size under the name",
     [](TempFolder& folder, const std::string& path) { replaceByRename(folder, path, "module b Print\n"); },
     true},
    {"only a new time",
     [](TempFolder&, const std::string& path) {
         // The first entry is the access time, set to now; the second is the modification time,
         // set to 12345 seconds after the epoch, so only the times differ from what was stamped.
         const struct timespec times[2] = {{0, UTIME_NOW}, {12345, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
     },
     false},
    {"the file removed, so that a save loses nothing",
     [](TempFolder&, const std::string& path) { ASSERT_EQ(::unlink(path.c_str()), 0); }, false},
    {"a FIFO in its place, which is never read",
     [](TempFolder&, const std::string& path) {
         ASSERT_EQ(::unlink(path.c_str()), 0);
         // Opening a FIFO for reading normally waits for a writer, and none comes here, so a
         // comparison that opened it could hang the test.
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
     },
     false},
};

}  // namespace

TEST(AFileStamp, tellsAChangeOfTheFilesBytesAndNothingElse) {
    for (const Meanwhile& each : meanwhile) {
        TempFolder folder;
        const std::string path = folder.write("p.patch", "module a Print\n");
        const FileStamp read = stampOf(path);
        ASSERT_TRUE(read.exists);
        each.happens(folder, path);
        FileStamp now;
        EXPECT_EQ(changedSince(path, read, now), each.changed) << each.what;
    }
}

TEST(AFileStamp, tellsAFileThatCameWhereThereWasNone) {
    TempFolder folder;
    const std::string path = folder.path("new.patch");
    const FileStamp none = stampOf(path);
    EXPECT_FALSE(none.exists);
    folder.write("new.patch", "module a Print\n");
    FileStamp now;
    EXPECT_TRUE(changedSince(path, none, now));
    EXPECT_TRUE(now.exists);
}
