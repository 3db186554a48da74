// A run ends on a signal even while the host's thread is stuck in a module,
// stdout or stderr is never read, or statements wait at the console.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PipedPatchHost.h"
#include "TestSupport.h"
#include "testing/LoopbackClient.h"
#include "testing/TempFolder.h"
#include "testing/WaitUntil.h"

using namespace std::chrono_literals;

namespace {

// The orderly end is given about 3 s before the run ends at once.
constexpr auto orderlyEndBound = 4500ms;

// A patch whose start prints a line, then reads a FIFO that nobody writes
// to: the host's thread never comes back from the module.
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

// Opens the FIFO for writing, and writes nothing, once its reader has come
// (before, the open fails): the reader then waits in its read, inside its
// module for good. -1 when no reader came in time.
int silentWriterOnceReaderCame(const std::string& fifo) {
    int fd = -1;
    waitUntil(
        [&] {
            fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return fd >= 0;
        },
        patienceTimeout);
    return fd;
}

class AStuckRun : public testing::TestWithParam<int> {};

TEST_P(AStuckRun, endsAtOnceWithStatus1AndNamesTheModuleItWasBusyIn) {
    int signals = GetParam();
    TempFolder folder;
    auto host = startPatchHost({"run", stuckPatch(folder)});
    ASSERT_TRUE(host->waitForLine("p.int 1", patienceTimeout)) << host->errors();
    // The line comes while the run is still in p; the signals, once it is in page.
    const int writer = silentWriterOnceReaderCame(folder.path("nobody.fifo"));
    ASSERT_GE(writer, 0);
    // Two of one kind that come together are one pending signal.
    host->signal(SIGTERM);
    if (signals == 2) host->signal(SIGINT);
    auto status = host->waitForExit(signals == 1 ? orderlyEndBound : 1500ms);
    EXPECT_EQ(exitCode(status), 1) << host->errors();
    EXPECT_NE(host->errors().find("still busy in module 'page'"), std::string::npos) << host->errors();
    ::close(writer);
}

INSTANTIATE_TEST_SUITE_P(OneOrTwoSignals, AStuckRun, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("AfterTheOrderlyEndIsDue")
                                                    : std::string("AtTheSecondSignal");
                         });

// A run whose stdout or stderr nobody reads, which a request's lines fill.
struct UnreadRun {
    const char* name;
    const char* serverSettings;
    const char* moreModules;
    const char* moreLinks;
    std::vector<std::string> options;
    size_t textLength;
};

const UnreadRun unreadRuns[] = {
    // Each request's value is printed on stdout, and watched.
    {"WatchedWhileNobodyReadsItsStdout",
     "",
     "module p Print\n",
     "link srv.string_0 p.string\n",
     {"--watch", "srv"},
     150},
    // A few requests' traces fill stderr.
    {"WithTheDebugLogOnWhileNobodyReadsItsStderr", "  debug 1\n", "", "", {}, 90},
};

class AnUnreadRun : public testing::TestWithParam<UnreadRun> {};

TEST_P(AnUnreadRun, answersEveryRequestAndEndsCleanlyOnSigterm) {
    const UnreadRun& run = GetParam();
    constexpr int requests = 500;
    TempFolder folder;
    int port = freePort();
    std::string patch = folder.write("unread.patch",
                                     "load xserver\n"
                                     "module srv XServer\n"
                                     "  port " +
                                         std::to_string(port) + "\n" + run.serverSettings +
                                         "module on Integer\n"
                                         "  value 1\n" +
                                         run.moreModules + "link on.out srv.readInput\n" + run.moreLinks);
    std::vector<std::string> arguments = {"run", patch};
    arguments.insert(arguments.end(), run.options.begin(), run.options.end());
    // stdout and stderr are never read.
    PipedPatchHost host(arguments);
    const std::string text(run.textLength, 'x');
    int answered = 0;
    while (answered < requests && ::exchange(port, "GET /set?s0=" + text + std::to_string(answered) +
                                                       " HTTP/1.0\r\n\r\n") == "values set")
        ++answered;
    EXPECT_EQ(answered, requests);
    host.signal(SIGTERM);
    EXPECT_TRUE(exitedCleanly(host.waitForExit(patienceTimeout)));
}

INSTANTIATE_TEST_SUITE_P(StdoutOrStderr, AnUnreadRun, testing::ValuesIn(unreadRuns),
                         [](const testing::TestParamInfo<UnreadRun>& info) {
                             return std::string(info.param.name);
                         });

// Whether the process has a SIGTERM that no thread has taken yet.
bool sigtermPending(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("ShdPnd:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGTERM - 1));
    return false;
}

TEST(ASigterm, endsTheRunWithStatus0WithoutStartingTheStatementsQueuedBeforeIt) {
    constexpr int queuedSaves = 200;
    TempFolder folder;
    // The FifoReader holds the console in its statement until this test has
    // opened the FIFO and closed it again.
    std::string fifo = folder.path("held.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string patch =
        folder.write("small.patch", "module on Integer\n  value 1\n" + fifoReaderModule("held", fifo));
    std::string statements = "send held.enabled 1\n";
    for (int n = 0; n < queuedSaves; ++n)
        statements += "save " + folder.path("saved" + std::to_string(n)) + "\n";
    PipedPatchHost host({"run", patch, "--console"});
    host.writeInput(statements);
    // Opens once the module has opened the FIFO for reading.
    int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    host.signal(SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return !sigtermPending(host.pid()); }, patienceTimeout));
    ::close(writer);
    EXPECT_TRUE(exitedCleanly(host.waitForExit(patienceTimeout))) << host.text(STDERR_FILENO);
    for (int n = 0; n < queuedSaves; ++n)
        EXPECT_FALSE(std::filesystem::exists(folder.path("saved" + std::to_string(n)))) << n;
}

}  // namespace
