// What `save` and `draw` write to: the file that links name, a FIFO or a
// terminal in place, a name as long as a file's name may be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "TestSupport.h"
#include "testing/TempFolder.h"

namespace {

const std::string demo = SOURCE_DIR "/examples/demo.patch";

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

bool isLink(const std::string& path) {
    struct stat named;
    return ::lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode);
}

// Run for each of the two commands that write a file: "save" and "draw".
class AWrittenTarget : public testing::TestWithParam<const char*> {
protected:
    // What the command writes to a plain new file.
    std::string expected() {
        auto plain = write(reference_.path("plain"));
        EXPECT_TRUE(exitedCleanly(plain->waitForExit(patienceTimeout))) << plain->errors();
        return reference_.read("plain");
    }
    std::unique_ptr<ChildProcess> write(const std::string& target) {
        return startPatchHost({GetParam(), demo, "-o", target});
    }
    void writeAndExpectSuccess(const std::string& target) {
        auto host = write(target);
        EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    }

    TempFolder folder_;

private:
    TempFolder reference_;
};

TEST_P(AWrittenTarget, throughLinksReplacesTheFileTheyNameAndLeavesTheLinksAndNothingElse) {
    ASSERT_EQ(::mkdir(folder_.path("sub").c_str(), 0700), 0);
    folder_.write("sub/target", "# the old file\n");
    ASSERT_EQ(::chmod(folder_.path("sub/target").c_str(), 0640), 0);
    // Each link's text is relative to the folder the link lies in.
    ASSERT_EQ(::symlink("sub/inner", folder_.path("outer").c_str()), 0);
    ASSERT_EQ(::symlink("target", folder_.path("sub/inner").c_str()), 0);
    ASSERT_EQ(::symlink("sub/new", folder_.path("dangling").c_str()), 0);

    writeAndExpectSuccess(folder_.path("outer"));
    writeAndExpectSuccess(folder_.path("dangling"));

    const std::string text = expected();
    EXPECT_EQ(folder_.read("sub/target"), text);
    EXPECT_EQ(folder_.read("sub/new"), text);
    for (const char* link : {"outer", "sub/inner", "dangling"})
        EXPECT_TRUE(isLink(folder_.path(link))) << link;
    struct stat target;
    ASSERT_EQ(::stat(folder_.path("sub/target").c_str(), &target), 0);
    EXPECT_EQ(target.st_mode & 07777, 0640u);
    EXPECT_EQ(namesIn(folder_.root()), (std::set<std::string>{"sub", "outer", "dangling"}));
    EXPECT_EQ(namesIn(folder_.path("sub")), (std::set<std::string>{"target", "inner", "new"}));
}

// The stand-in for /dev/stdout, which is such a link.
TEST_P(AWrittenTarget, throughALinkToStandardOutputWritesToTheProgramsStandardOutput) {
    ASSERT_EQ(::symlink("/proc/self/fd/1", folder_.path("stdout").c_str()), 0);
    auto host = write(folder_.path("stdout"));
    ASSERT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    EXPECT_EQ(host->output(), expected());
    EXPECT_TRUE(isLink(folder_.path("stdout")));
    EXPECT_EQ(namesIn(folder_.root()), std::set<std::string>{"stdout"});
}

TEST_P(AWrittenTarget, toAFifoWritesIntoTheFifo) {
    const std::string fifo = folder_.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Open before the writer comes, so that its open does not wait.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    auto host = write(fifo);
    std::string received;
    // The FIFO hangs up once the writer has come and gone.
    for (pollfd ready{reader, POLLIN, 0}; ::poll(&ready, 1, static_cast<int>(patienceTimeout.count())) > 0;) {
        char block[4096];
        ssize_t length = ::read(reader, block, sizeof block);
        if (length <= 0) break;
        received.append(block, static_cast<size_t>(length));
    }
    ::close(reader);
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    EXPECT_EQ(received, expected());
    struct stat named;
    ASSERT_EQ(::lstat(fifo.c_str(), &named), 0);
    EXPECT_TRUE(S_ISFIFO(named.st_mode));
}

TEST_P(AWrittenTarget, toANameOf250CharactersWritesItAndLeavesNothingElse) {
    const std::string name(250, 'n');
    folder_.write(name, "# the old file\n");
    writeAndExpectSuccess(folder_.path(name));
    EXPECT_EQ(folder_.read(name), expected());
    EXPECT_EQ(namesIn(folder_.root()), std::set<std::string>{name});
}

INSTANTIATE_TEST_SUITE_P(Commands, AWrittenTarget, testing::Values("save", "draw"));

}  // namespace
