// The lifecycle of the server thread, over real sockets on 127.0.0.1: its
// starts and stops, resets, one client at a time, failures of the listener
// and of the patch, and connections that end before their request does.
#include <algorithm>
#include <mutex>

#include "XServerServerFixture.h"
#include "fundor/JException.h"
#include "fundor/JLineQueue.h"
#include "hostside/JModuleHostSide.h"
#include "testing/HostOnlyCalls.h"

TEST_F(XServerServer, aStopWhileWaitingEndsTheThreadAndClosesTheListener) {
    server->debug = true;
    start();
    // The state says waiting a moment before the thread writes its line.
    EXPECT_TRUE(log.waitFor("try to connect", defaultTimeout));
    int repaints = hostSide(*server).repaintCount();
    JPatch::send(*server, readInput, 0);
    // close() has waited for the thread's end.
    EXPECT_TRUE(threadEnded());
    EXPECT_EQ(server->serverState, XServer::stopped);
    EXPECT_TRUE(log.contains("connected!"));
    EXPECT_FALSE(log.contains("connected"));
    EXPECT_GT(hostSide(*server).repaintCount(), repaints);
    EXPECT_FALSE(LoopbackClient(port).connected());
}

TEST_F(XServerServer, aStopThatComesWhileTheServerStillStartsIsNotLost) {
    for (int round = 0; round < 20; ++round) {
        // 0 comes before the thread has its listener: the server is still stopped.
        JPatch::send(*server, readInput, 1);
        JPatch::send(*server, readInput, 0);
        ASSERT_TRUE(threadEnded());
        EXPECT_EQ(server->serverState, XServer::stopped);
        EXPECT_FALSE(LoopbackClient(port).connected());
    }
    start();
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
}

TEST_F(XServerServer, aStopWhileARequestIsReadClosesTheConnectionWithoutAReply) {
    server->debug = true;
    start();
    LoopbackClient client = connectedClient("GET /i HTTP/1.1");
    ASSERT_TRUE(recorder.waitForCount(1, 5s));
    JPatch::send(*server, readInput, 0);
    EXPECT_TRUE(threadEnded());
    EXPECT_EQ(server->serverState, XServer::stopped);
    LoopbackClient::Received received = client.receiveAll(defaultTimeout);
    EXPECT_TRUE(received.closedByServer);
    EXPECT_EQ(received.text, "");
    EXPECT_FALSE(log.contains("send result is -1"));
    EXPECT_FALSE(LoopbackClient(port).connected());
}

TEST_F(XServerServer, aCloseWhileServingEndsTheThreadEvenThoughReadInputIsOn) {
    start();
    LoopbackClient client = connectedClient("GET /i HTTP/1.1");
    ASSERT_TRUE(recorder.waitForCount(1, 5s));
    server->close();
    EXPECT_TRUE(threadEnded());
    EXPECT_TRUE(client.receiveAll(defaultTimeout).closedByServer);
    EXPECT_FALSE(LoopbackClient(port).connected());
    // readInput is still on: the next non-zero value starts a new server.
    start();
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
}

TEST_F(XServerServer, aResetWhileWaitingEndsTheThreadAndTheNextValueStartsAgain) {
    start();
    server->reset();
    EXPECT_EQ(server->serverState, XServer::stopped);
    // At once, while the old thread may still be leaving its wait.
    start();
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
}

TEST_F(XServerServer, aResetWhileServingDropsTheConnectionAndTheServerListensAgain) {
    start();
    LoopbackClient client = connectedClient("GET /i HTTP/1.1");
    ASSERT_TRUE(recorder.waitForCount(1, 5s));
    server->reset();
    LoopbackClient::Received received = client.receiveAll(defaultTimeout);
    EXPECT_TRUE(received.closedByServer);
    EXPECT_EQ(received.text, "");
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
}

TEST_F(XServerServer, aSecondClientIsRefusedWhileOneIsServed) {
    start();
    LoopbackClient first = connectedClient("G");
    EXPECT_FALSE(LoopbackClient(port).connected());
    first.send(requestLine("/i").substr(1));
    EXPECT_EQ(first.receiveAll(defaultTimeout).text, "0,0,0,0,0,0,0,0,0,0");
    // The next listener opens on the same port.
    EXPECT_EQ(get("/r"),
              "0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000");
}

TEST_F(XServerServer, twoRequestsNeedTwoConnections) {
    start();
    LoopbackClient client = LoopbackClient::whenListening(port, defaultTimeout);
    client.send(requestLine("/i") + requestLine("/s"));
    LoopbackClient::Received received = client.receiveAll(defaultTimeout);
    EXPECT_EQ(received.text, "0,0,0,0,0,0,0,0,0,0");
    EXPECT_TRUE(received.closedByServer);
    EXPECT_EQ(get("/s"), ",,,,,,,,,");
}

TEST_F(XServerServer, aPortThatCannotBeListenedOnLogsTwoLinesAndLeavesTheServerStopped) {
    {
        PortBlocker blocker(port);
        ASSERT_TRUE(blocker.bound());
        JPatch::send(*server, readInput, 1);
        ASSERT_TRUE(log.waitFor("listen", 5s));
        EXPECT_TRUE(threadEnded());
    }
    std::vector<std::string> lines = log.lines();
    auto at = std::find(lines.begin(), lines.end(), "got exception");
    ASSERT_NE(at, lines.end());
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ(*(at + 1), "listen");
    EXPECT_EQ(server->serverState, XServer::stopped);
    EXPECT_FALSE(server->acceptPending);
    // The port is free again: the next non-zero value starts the server.
    start();
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
}

TEST_F(XServerServer, aStartWhileAThreadStillStartsStartsNoSecondThread) {
    server->debug = true;
    server->startServer(port);
    server->startServer(port);
    ASSERT_TRUE(waitUntil([&] { return server->serverState == XServer::waitingForClient; }, defaultTimeout));
    server->close();
    // A second thread would have listened, or failed to, on the same port.
    std::vector<std::string> lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "try to connect"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "got exception"), 0);
}

TEST_F(XServerServer, aCloseReachedOnTheServerThreadStopsTheServerWithoutWaitingForItself) {
    std::string error;
    // "/set?i0=0" sends 0 from int_0 back into readInput, on the server thread.
    ASSERT_TRUE(patch.link(*server, 0, *server, readInput, error)) << error;
    start();
    LoopbackClient client = LoopbackClient::whenListening(port, defaultTimeout);
    client.send(requestLine("/set?i0=0"));
    EXPECT_TRUE(client.receiveAll(defaultTimeout).closedByServer);
    EXPECT_TRUE(threadEnded());
    EXPECT_EQ(server->serverState, XServer::stopped);
    EXPECT_EQ(server->threadRunning, 0);
    EXPECT_FALSE(LoopbackClient(port).connected());
    start();
    EXPECT_EQ(get("/set?i0=5"), "values set");
}

TEST_F(XServerServer, closesOnTheServerThreadAndTheHostsThreadAtOnceDoNotDeadlock) {
    std::atomic<bool> arrived{false};
    std::atomic<bool> released{false};
    std::string error;
    JModuleObj* relay = patch.add("relay", std::make_unique<ActionModule>([&] {
                                      arrived = true;
                                      waitUntil([&] { return released.load(); }, defaultTimeout);
                                      server->close();
                                  }),
                                  error);
    ASSERT_TRUE(patch.link(*server, 0, *relay, 0, error)) << error;
    start();
    LoopbackClient client = LoopbackClient::whenListening(port, defaultTimeout);
    client.send(requestLine("/set?i0=1"));
    ASSERT_TRUE(waitUntil([&] { return arrived.load(); }, defaultTimeout));
    expectFinishes("the two closes", [&] {
        // The host's close waits for the server thread, which closes the server itself.
        std::thread host([&] { server->close(); });
        waitUntil([&] { return server->serverState == XServer::stopped; }, defaultTimeout);
        released = true;
        host.join();
    });
    EXPECT_TRUE(threadEnded());
    EXPECT_TRUE(client.receiveAll(defaultTimeout).closedByServer);
}

TEST_F(XServerServer, anExceptionOfAReceiverInThePatchIsNamedByTheHostAndTheRequestIsAnswered) {
    std::mutex linesMutex;
    std::vector<std::string> lines;
    JLineQueue::standardError().setCopy([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(linesMutex);
        lines.push_back(line);
    });
    std::string error;
    JModuleObj* thrower = patch.add(
        "thrower", std::make_unique<ActionModule>([] { throw new JException(JString("refused")); }), error);
    ASSERT_TRUE(patch.link(*server, 0, *thrower, 0, error)) << error;
    start();
    // The host catches it at the receiver: the server never sees it.
    EXPECT_EQ(get("/set?i0=1"), "values set");
    JLineQueue::standardError().setCopy(nullptr);
    EXPECT_FALSE(log.contains("input stream thread got exception"));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "thrower (JObject) threw in engine(0): refused"),
              lines.end());
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
}

TEST_F(XServerServer, theFourHundredthReceivePassEndsTheRequestWithoutAReply) {
    start();
    LoopbackClient client = connectedClient("a");
    ASSERT_TRUE(recorder.waitForCount(1, 5s));
    for (size_t n = 2; n <= 399; ++n) {
        ASSERT_TRUE(client.send("a"));
        ASSERT_TRUE(recorder.waitForCount(n, 5s)) << n;
    }
    LoopbackClient::Received received = client.receiveAll(defaultTimeout);
    EXPECT_TRUE(received.closedByServer);
    EXPECT_EQ(received.text, "");
    EXPECT_EQ(triggers(), 399u);
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
}

TEST_F(XServerServer, aConnectionLostWhileReadingIsAnsweredOnceThenClosed) {
    JPatch::send(*server, firstIntInput, 3);
    start();
    LoopbackClient client = connectedClient("GET /i HTTP/1.1");
    client.shutdownSending();
    LoopbackClient::Received received = client.receiveAll(defaultTimeout);
    EXPECT_EQ(received.text, "3,0,0,0,0,0,0,0,0,0");
    EXPECT_TRUE(received.closedByServer);
    EXPECT_EQ(get("/s"), ",,,,,,,,,");
}

// A connection that brought no byte is closed unanswered: above all an
// earlier "/set?" query is not applied again. One that ends its side is
// served as a client that sent nothing; one that only waits is closed after
// the client timeout without ever being the client.
class XServerSilentClient : public XServerServer, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { socketSettings().clientTimeoutSeconds = 0.2; }
    // The settings are the server thread's to read until it has ended.
    void TearDown() override {
        server->endServerThread();
        socketSettings().clientTimeoutSeconds = 5.0;
    }
};

TEST_P(XServerSilentClient, isClosedUnansweredAndNoEarlierQueryIsAppliedAgain) {
    const bool closesAtOnce = GetParam();
    start();
    EXPECT_EQ(get("/set?i0=5"), "values set");
    recorder.clear();
    {
        LoopbackClient client = LoopbackClient::whenListening(port, defaultTimeout);
        if (closesAtOnce) client.shutdownSending();
        LoopbackClient::Received received = client.receiveAll(defaultTimeout);
        EXPECT_TRUE(received.closedByServer);
        EXPECT_EQ(received.text, "");
    }
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(recorder.outputs(), std::vector<int>{requestTrigger});
}

INSTANTIATE_TEST_SUITE_P(ClosedOrTimedOut, XServerSilentClient, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "theClientClosesAtOnce" : "theReceiveTimesOut";
                         });
