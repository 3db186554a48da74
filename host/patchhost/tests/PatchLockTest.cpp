// One thread in the patch at a time: a server thread's deliveries and the
// host's own calls into modules never meet, and no wait between them wedges.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "testing/LoopbackClient.h"
#include "testing/TempFolder.h"
#include "testing/WaitUntil.h"

using namespace std::chrono_literals;

namespace {

// The lines that load both plug-ins and begin an XServer on the port; a test
// adds its settings and modules.
std::string serverPatchStart(int port) {
    return "load xserver\n"
           "load JTextTapObj\n"
           "module srv XServer\n"
           "  port " +
           std::to_string(port) + "\n";
}

size_t countLines(const ChildProcess::Lines& lines, const std::string& prefix) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.compare(0, prefix.size(), prefix) == 0;
    }));
}

// Writes the text into a FIFO once its reader has opened it.
void feedFifo(const std::string& path, const std::string& text) {
    int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

// Once the server has stopped, readInput starts it again, and it answers
// each of the requests.
void expectTheServerToStartAgain(ChildProcess& host, int port, const std::vector<std::string>& queries) {
    ASSERT_TRUE(waitUntil([&] { return !LoopbackClient(port).connected(); }, patienceTimeout));
    host.writeInput("send srv.readInput 1\n");
    for (const std::string& query : queries)
        EXPECT_EQ(::exchange(port, "GET /set?" + query + " HTTP/1.0\r\n\r\n"), "values set") << query;
}

void expectToQuitCleanly(ChildProcess& host) {
    host.writeInput("quit\n");
    EXPECT_TRUE(exitedCleanly(host.waitForExit(patienceTimeout))) << host.errors();
}

TEST(PatchLock, deliveriesIntoATextModuleNeverRunBesideTheHostReadingAndDrawingIt) {
    constexpr int rounds = 150;
    TempFolder folder;
    int port = freePort();
    std::string patch = folder.write("race.patch", serverPatchStart(port) +
                                                       "module on Integer\n"
                                                       "  value 1\n"
                                                       "module page JTextTapObj\n"
                                                       "link on.out srv.readInput\n"
                                                       "link srv.string_0 page.filename\n");
    auto host = startPatchHost({"run", patch, "--console"});
    ASSERT_TRUE(host->waitForErrorText("/h", patienceTimeout)) << host->errors();

    std::thread requests([&] {
        for (int n = 0; n < rounds; ++n)
            EXPECT_EQ(::exchange(port, "GET /set?s0=file" + std::to_string(n) + " HTTP/1.0\r\n\r\n"),
                      "values set");
    });
    std::string drawn = folder.path("drawn.svg");
    for (int n = 0; n < rounds; ++n) host->writeInput("props page\ndraw " + drawn + "\n");
    requests.join();
    EXPECT_TRUE(host->waitForOutput(
        [&](const ChildProcess::Lines& lines) { return countLines(lines, "fileName ") == rounds; },
        patienceTimeout));
    expectToQuitCleanly(*host);
    EXPECT_EQ(host->errors().find("ThreadSanitizer"), std::string::npos) << host->errors();
}

TEST(PatchLock, aCloseWhileTheServerThreadWaitsToDeliverEndsAndTheServerStartsAgain) {
    TempFolder folder;
    int port = freePort();
    std::string fifo = folder.path("slow.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string log = folder.path("debug.log");
    std::string patch =
        folder.write("close.patch", serverPatchStart(port) + "  debug 1\n" + fifoReaderModule("page", fifo) +
                                        "module on Integer\n"
                                        "  value 1\n"
                                        "module p Print\n"
                                        "link on.out srv.readInput\n"
                                        "link srv.int_0 p.int\n");
    auto host = startPatchHost({"run", patch, "--console", "--log", log});
    ASSERT_TRUE(host->waitForErrorText("/h", patienceTimeout)) << host->errors();

    // The host's thread is held inside the FIFO reader, with the close
    // already waiting on stdin behind it.
    host->writeInput("send page.enabled 1\nsend srv.readInput 0\n");
    LoopbackClient client = LoopbackClient::whenListening(port, patienceTimeout);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send("GET /set?i0=7 HTTP/1.0\r\n\r\n"));
    // Once the server has read the request it waits to deliver it.
    ASSERT_TRUE(waitUntil([&] { return folder.read("debug.log").find("/set?i0=7") != std::string::npos; },
                          patienceTimeout));
    feedFifo(fifo, "read at last");

    EXPECT_TRUE(host->waitForLine("p.int 7", patienceTimeout)) << host->output() << host->errors();
    // The close that waited behind the read stops the server; a client that
    // came before it would be closed unanswered.
    ASSERT_NO_FATAL_FAILURE(expectTheServerToStartAgain(*host, port, {"i0=8"}));
    EXPECT_TRUE(host->waitForLine("p.int 8", patienceTimeout)) << host->output();
    expectToQuitCleanly(*host);
}

TEST(PatchLock, aReadInputThatComesBackThroughThePatchStopsTheServerWhichStartsAgain) {
    TempFolder folder;
    int port = freePort();
    std::string patch = folder.write("back.patch", serverPatchStart(port) + "link srv.int_0 srv.readInput\n");
    auto host = startPatchHost({"run", patch, "--console"});
    host->writeInput("send srv.readInput 1\n");

    // The value stops the server on its own thread, while it serves.
    exchange(port, "GET /set?i0=0 HTTP/1.0\r\n\r\n");
    ASSERT_NO_FATAL_FAILURE(expectTheServerToStartAgain(*host, port, {"i0=3", "i0=4"}));
    expectToQuitCleanly(*host);
}

TEST(PatchLock, aLoopOfLinksIsCutOnceWithTheOutputNamedAndTheNextValueStillFlows) {
    TempFolder folder;
    int port = freePort();
    std::string patch = folder.write("loop.patch", serverPatchStart(port) +
                                                       "  numberOutputValues 2\n"
                                                       "module on Integer\n"
                                                       "  value 1\n"
                                                       "module p Print\n"
                                                       "link on.out srv.readInput\n"
                                                       "link srv.int_0 srv.int_0\n"
                                                       "link srv.int_1 p.int\n");
    auto host = startPatchHost({"run", patch});
    ASSERT_TRUE(host->waitForErrorText("/h", patienceTimeout)) << host->errors();

    EXPECT_EQ(exchange(port, "GET /set?i0=1 HTTP/1.0\r\n\r\n"), "values set");
    const std::string cut = "a loop of links was cut at srv.int_0";
    ASSERT_TRUE(host->waitForErrorText(cut, patienceTimeout)) << host->errors();
    // The same loop set going again is cut again, without a second line.
    EXPECT_EQ(exchange(port, "GET /set?i0=2 HTTP/1.0\r\n\r\n"), "values set");
    EXPECT_EQ(exchange(port, "GET /set?i1=5 HTTP/1.0\r\n\r\n"), "values set");
    EXPECT_TRUE(host->waitForLine("p.int 5", patienceTimeout)) << host->output();
    const std::string& errors = host->errors();
    EXPECT_EQ(errors.find(cut), errors.rfind(cut)) << "cut more than once:\n" << errors;
    host->signal(SIGTERM);
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
}

}  // namespace
