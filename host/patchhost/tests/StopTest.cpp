// A run ends on a signal even while the host's thread is stuck in a module
// or stdout is never read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "testing/LoopbackClient.h"
#include "testing/TempFolder.h"
#include "testing/WaitUntil.h"

extern char** environ;

using namespace std::chrono_literals;

namespace {

// The orderly end is given about 3 s before the run ends at once.
constexpr auto orderlyEndBound = 4500ms;

// A patch whose start prints a line, then reads a FIFO that nobody opens
// for writing: the host's thread never comes back from the module.
std::string stuckPatch(const TempFolder& folder) {
    std::string fifo = folder.path("nobody.fifo");
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    return folder.write("stuck.patch", fifoReaderModule("page", fifo) +
                                           "module on Integer\n"
                                           "  value 1\n"
                                           "module p Print\n"
                                           "link on.out p.int\n"
                                           "link on.out page.enabled\n");
}

class AStuckRun : public testing::TestWithParam<int> {};

TEST_P(AStuckRun, endsAtOnceWithStatus1AndNamesTheModuleItWasBusyIn) {
    int signals = GetParam();
    TempFolder folder;
    auto host = startPatchHost({"run", stuckPatch(folder)});
    ASSERT_TRUE(host->waitForLine("p.int 1", patienceTimeout)) << host->errors();
    // Two of one kind that come together are one pending signal.
    host->signal(SIGTERM);
    if (signals == 2) host->signal(SIGINT);
    auto status = host->waitForExit(signals == 1 ? orderlyEndBound : 1500ms);
    EXPECT_EQ(exitCode(status), 1) << host->errors();
    EXPECT_NE(host->errors().find("still busy in module 'page'"), std::string::npos) << host->errors();
}

INSTANTIATE_TEST_SUITE_P(OneOrTwoSignals, AStuckRun, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("AfterTheOrderlyEndIsDue")
                                                    : std::string("AtTheSecondSignal");
                         });

// patchhost with stdout on a pipe that this test never reads.
class UnreadStdout {
public:
    explicit UnreadStdout(const std::vector<std::string>& arguments) {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        reader_ = ends[0];
        // The smallest pipe fills after a few lines.
        ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
        std::vector<std::string> words = {PATCHHOST};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        EXPECT_EQ(::posix_spawn(&pid_, PATCHHOST, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
    }
    ~UnreadStdout() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(reader_);
    }
    UnreadStdout(const UnreadStdout&) = delete;
    UnreadStdout& operator=(const UnreadStdout&) = delete;

    void signal(int number) { ::kill(pid_, number); }
    std::optional<int> waitForExit(std::chrono::milliseconds timeout) {
        waitUntil(
            [&] {
                int status = 0;
                if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
                return status_.has_value();
            },
            timeout);
        return status_;
    }

private:
    pid_t pid_ = -1;
    int reader_ = -1;
    std::optional<int> status_;
};

TEST(AWatchedRun, answersEveryRequestAndEndsCleanlyWhileNobodyReadsItsStdout) {
    constexpr int requests = 500;
    TempFolder folder;
    int port = freePort();
    std::string patch = folder.write("watched.patch",
                                     "load xserver\n"
                                     "module srv XServer\n"
                                     "  port " +
                                         std::to_string(port) +
                                         "\n"
                                         "module on Integer\n"
                                         "  value 1\n"
                                         "module p Print\n"
                                         "link on.out srv.readInput\n"
                                         "link srv.string_0 p.string\n");
    UnreadStdout host({"run", patch, "--watch", "srv"});
    const std::string text(150, 'x');
    int answered = 0;
    for (int n = 0; n < requests; ++n)
        if (::exchange(port, "GET /set?s0=" + text + std::to_string(n) + " HTTP/1.0\r\n\r\n") == "values set")
            ++answered;
    EXPECT_EQ(answered, requests);
    host.signal(SIGTERM);
    EXPECT_TRUE(exitedCleanly(host.waitForExit(patienceTimeout)));
}

}  // namespace
