// "/set?" requests whose values stop a server through the patch: its own,
// or another that serves a request of its own at that moment. A request
// whose values are applied gets its reply.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "testing/LoopbackClient.h"
#include "testing/TempFolder.h"
#include "testing/WaitUntil.h"

namespace {

constexpr int rounds = 10;
const std::string stopRequest = "GET /set?i0=0 HTTP/1.1\r\n\r\n";

std::string serverLines(const std::string& name, int port) {
    return "module " + name + " XServer\n  port " + std::to_string(port) + "\n  synchOutputsWithInputs 0\n";
}

// One request on one connection, no waiting for a listener: nothing when
// the server refused or ended the connection without a reply.
std::string answerTo(int port, const std::string& request) {
    LoopbackClient client(port);
    if (!client.connected() || !client.send(request)) return std::string();
    return client.receiveAll(patienceTimeout).text;
}

TEST(AStoppingRequest, thatStopsItsOwnServerIsAnswered) {
    TempFolder folder;
    const int port = freePort();
    std::string patch = folder.write(
        "self.patch", "load xserver\n" + serverLines("srv", port) + "link srv.int_0 srv.readInput\n");
    auto host = startPatchHost({"run", patch, "--watch", "srv", "--console"});
    host->writeInput("send srv.readInput 1\n");
    ASSERT_TRUE(exchange(port, "GET /i HTTP/1.1\r\n\r\n"));
    EXPECT_NE(answerTo(port, stopRequest).find("values set"), std::string::npos);
    EXPECT_TRUE(host->waitForLine("srv.int_0 0", patienceTimeout)) << host->output();
    EXPECT_FALSE(LoopbackClient(port).connected()) << "the server stopped";
    host->writeInput("quit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
}

TEST(AStoppingRequest, toEitherOfTwoCrossLinkedServersIsAnsweredWhenApplied) {
    TempFolder folder;
    const int ports[] = {freePort(), freePort()};
    const char* const names[] = {"a", "b"};
    std::string patch = folder.write(
        "cross.patch", "load xserver\n" + serverLines("a", ports[0]) + serverLines("b", ports[1]) +
                           "module p Print\n" + "link a.int_0 b.readInput\nlink b.int_0 a.readInput\n");
    auto host = startPatchHost({"run", patch, "--console"});
    for (int round = 1; round <= rounds; ++round) {
        host->writeInput("send a.readInput 1\nsend b.readInput 1\n");
        for (int port : ports) ASSERT_TRUE(exchange(port, "GET /i HTTP/1.1\r\n\r\n")) << round;
        // Both connected before either request goes, so that they overlap;
        // the round's number in int_1 shows which were applied.
        const std::string request = "GET /set?i1=" + std::to_string(round) + "&i0=0 HTTP/1.1\r\n\r\n";
        LoopbackClient clients[] = {LoopbackClient(ports[0]), LoopbackClient(ports[1])};
        for (LoopbackClient& client : clients) client.send(request);
        std::string replies[2];
        for (int server = 0; server < 2; ++server)
            replies[server] = clients[server].receiveAll(patienceTimeout).text;
        const std::string mark = "p.int " + std::to_string(round);
        host->writeInput("get a.int_1\nget b.int_1\nsend p.int " + std::to_string(round) + "\n");
        ASSERT_TRUE(host->waitForLine(mark, patienceTimeout)) << host->output();
        for (int server = 0; server < 2; ++server) {
            const std::string applied = std::string(names[server]) + ".int_1 " + std::to_string(round) + "\n";
            if (host->output().find(applied) != std::string::npos) {
                EXPECT_NE(replies[server].find("values set"), std::string::npos)
                    << names[server] << " applied without a reply in round " << round;
            }
        }
    }
    host->writeInput("quit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
}

}  // namespace
