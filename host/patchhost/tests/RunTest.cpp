// `patchhost run`: a patch starts, serves, prints what is watched, and ends
// cleanly on a signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>

#include "TestSupport.h"
#include "testing/LoopbackClient.h"
#include "testing/TempFolder.h"

using namespace std::chrono_literals;

namespace {

// "Within about a second": far below the client timeout the run is given.
constexpr auto promptStop = 2500ms;

// A server switched on by a source, its first value triple printed.
std::string serverPatch(int port, const std::string& extraSettings = std::string()) {
    return "load xserver\n"
           "module srv XServer 40 40 140 320\n"
           "  port " +
           std::to_string(port) + "\n" + extraSettings +
           "module on Integer\n"
           "  value 1\n"
           "module shown Print\n"
           "link on.out srv.readInput\n"
           "link srv.int_1 shown.int\n"
           "link srv.real_1 shown.real\n"
           "link srv.string_1 shown.string\n";
}

size_t linesStartingWith(const ChildProcess::Lines& lines, const std::string& prefix) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.compare(0, prefix.size(), prefix) == 0;
    }));
}

// The lines of interest, in the order written.
ChildProcess::Lines only(const ChildProcess::Lines& lines, const ChildProcess::Lines& wanted) {
    ChildProcess::Lines kept;
    for (const std::string& line : lines)
        if (std::find(wanted.begin(), wanted.end(), line) != wanted.end()) kept.push_back(line);
    return kept;
}

class PatchHostStop : public testing::TestWithParam<int> {};

TEST_P(PatchHostStop, aRunServesPrintsWatchedBroadcastsInOrderAndEndsCleanlyWhileAClientIdles) {
    TempFolder folder;
    int port = freePort();
    std::string patch = folder.write("server.patch", serverPatch(port));
    // A client timeout far longer than the wait below: only the modules'
    // close can end the idle connection in time.
    auto host =
        startPatchHost({"run", patch, "--watch", "srv", "--client-timeout", "60", "--request-timeout", "60"});
    ASSERT_TRUE(
        host->waitForErrorText("Open http://127.0.0.1:" + std::to_string(port) + "/h", patienceTimeout))
        << host->errors();

    EXPECT_EQ(exchange(port, "GET /set?i1=5&r1=1.5&s1=hi%20there HTTP/1.0\r\n\r\n"), "values set");
    ASSERT_TRUE(host->waitForLine("shown.string \"hi%20there\"", patienceTimeout)) << host->output();
    ChildProcess::Lines expected = {"srv.int_1 5",
                                    "shown.int 5",
                                    "srv.real_1 1.5",
                                    "shown.real 1.5",
                                    "srv.string_1 \"hi%20there\"",
                                    "shown.string \"hi%20there\""};
    EXPECT_EQ(only(host->outputLines(), expected), expected) << host->output();

    // The request trigger of a chunk shows that the server took the idle
    // client and now waits for the rest of its request.
    size_t seen = linesStartingWith(host->outputLines(), "srv.");
    LoopbackClient idle = LoopbackClient::whenListening(port, patienceTimeout);
    ASSERT_TRUE(idle.connected());
    ASSERT_TRUE(idle.send("GET /i"));
    ASSERT_TRUE(host->waitForOutput(
        [&](const ChildProcess::Lines& lines) { return linesStartingWith(lines, "srv.") > seen; },
        patienceTimeout));

    auto signalled = std::chrono::steady_clock::now();
    host->signal(GetParam());
    auto status = host->waitForExit(patienceTimeout);
    auto took = std::chrono::steady_clock::now() - signalled;
    EXPECT_TRUE(exitedCleanly(status)) << host->errors();
    EXPECT_LT(took, promptStop);
    EXPECT_TRUE(idle.receiveAll(promptStop).closedByServer) << "the idle connection was not closed";
}

INSTANTIATE_TEST_SUITE_P(SigtermAndSigint, PatchHostStop, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

TEST(PatchHostRun, theDebugLogGoesToTheLogFileNamed) {
    TempFolder folder;
    int port = freePort();
    std::string patch = folder.write("server.patch", serverPatch(port, "  debug 1\n"));
    std::string log = folder.path("debug.log");
    auto host = startPatchHost({"run", patch, "--log", log});

    EXPECT_EQ(exchange(port, "GET /i HTTP/1.0\r\n\r\n"), "0,0,0,0,0,0,0,0,0,0");
    // A path that would clear the terminal and ring its bell.
    exchange(port,
             "GET /\x1b[2J\x07"
             "bell HTTP/1.0\r\n\r\n");
    host->signal(SIGTERM);
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout)));
    std::string written = folder.read("debug.log");
    EXPECT_NE(written.find("\nrequestedURL is:\n/i\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\n/\\x1b[2J\\x07bell\n"), std::string::npos) << written;
    EXPECT_EQ(written.find_first_of("\x1b\x07"), std::string::npos);
    EXPECT_EQ(host->errors().find("requestedURL is:"), std::string::npos);
}

TEST(PatchHostRun, anInputThatTheConsoleEndsStopsTheRunCleanly) {
    TempFolder folder;
    std::string patch = folder.write("quiet.patch", "module p Print\n");
    auto host = startPatchHost({"run", patch, "--console"});
    host->writeInput("send p.int 3\n");
    ASSERT_TRUE(host->waitForLine("p.int 3", patienceTimeout));
    host->closeInput();
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
}

}  // namespace

TEST(PatchHostRun, aServerWithAnIdleConnectionOpenServesCurlAndOtherClients) {
    TempFolder folder;
    const int port = freePort();
    std::string patch = folder.write("server.patch", serverPatch(port));
    auto host = startPatchHost({"run", patch});
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(host->waitForErrorText("Open " + base + "/h", patienceTimeout)) << host->errors();
    const std::string values = "0,0,0,0,0,0,0,0,0,0";

    // As a browser keeps one after it has loaded a page: open, nothing sent.
    LoopbackClient idle = LoopbackClient::whenListening(port, patienceTimeout);
    ASSERT_TRUE(idle.connected());
    for (int k = 0; k < 20; ++k) EXPECT_EQ(exchange(port, "GET /i HTTP/1.0\r\n\r\n"), values) << k;
    for (int k = 0; k < 3; ++k) {
        ChildProcess curl("/bin/sh", {"-c", "curl -s --http0.9 --max-time 5 " + base + "/i"});
        EXPECT_TRUE(exitedCleanly(curl.waitForExit(patienceTimeout))) << curl.errors();
        EXPECT_EQ(curl.output(), values) << k;
    }
    // Its request is served once it comes.
    ASSERT_TRUE(idle.send("GET /i HTTP/1.0\r\n\r\n"));
    EXPECT_EQ(idle.receiveAll(patienceTimeout).text, values);
}
