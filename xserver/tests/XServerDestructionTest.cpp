// The end of a module whose server runs, has just been reset or failed to
// listen: its destructor stops the thread and waits for it.
#include "XServerServerFixture.h"

// Modules of their own, deleted by the test.
class XServerDestruction : public ::testing::Test {
protected:
    // Starts the server and a client whose request it has begun to serve.
    void startServing(LoopbackClient& client) {
        ASSERT_TRUE(startOn(*server));
        client = LoopbackClient::whenListening(port, defaultTimeout);
        client.send("GET /i HTTP/1.1");
        ASSERT_TRUE(waitUntil([&] { return server->requestSeen.load(); }, defaultTimeout));
    }

    int port = freePort();
    std::unique_ptr<XServer> server = newServer(port);
};

TEST_F(XServerDestruction, destroyingAModuleWhoseServerServesStopsItFirst) {
    LoopbackClient client;
    ASSERT_NO_FATAL_FAILURE(startServing(client));
    expectFinishes("the destructor", [&] { server.reset(); });
    EXPECT_TRUE(client.receiveAll(defaultTimeout).closedByServer);
    EXPECT_FALSE(LoopbackClient(port).connected());
}

TEST_F(XServerDestruction, destroyingAModuleRightAfterAResetWaitsForTheEndingThread) {
    ASSERT_TRUE(startOn(*server));
    server->reset();
    expectFinishes("the destructor", [&] { server.reset(); });
}

TEST_F(XServerDestruction, destroyingAModuleResetWhileServingEndsAThreadThatWouldListenAgain) {
    LoopbackClient client;
    ASSERT_NO_FATAL_FAILURE(startServing(client));
    server->reset();
    expectFinishes("the destructor", [&] { server.reset(); });
    EXPECT_FALSE(LoopbackClient(port).connected());
}

TEST_F(XServerDestruction, destroyingAModuleWhoseListenerFailedWaitsForTheEndingThread) {
    PortBlocker blocker(port);
    ASSERT_TRUE(blocker.bound());
    JPatch::send(*server, readInput, 1);
    expectFinishes("the destructor", [&] { server.reset(); });
}
