// The listener between requests: a client that connects again the moment its
// reply has ended is served, the port is free soon after a stop, no other
// program takes it while a request is served, and a port that another
// program took in the gap before the next listener is tried again.
#include "XServerServerFixture.h"
#include "fundor/KeptListeners.h"
#include "hostside/JModuleHostSide.h"

TEST_F(XServerServer, aClientThatConnectsAgainAtOnceAfterEachReplyIsNeverRefused) {
    JPatch::send(*server, firstIntInput, 2);
    start();
    int refused = 0;
    for (int n = 0; n < 2000; ++n) {
        LoopbackClient client(port);
        if (!client.connected()) {
            ++refused;
            client = LoopbackClient::whenListening(port, defaultTimeout);
        }
        client.send(requestLine("/i"));
        ASSERT_EQ(client.receiveAll(defaultTimeout).text, "2,0,0,0,0,0,0,0,0,0") << n;
    }
    EXPECT_EQ(refused, 0);
}

TEST_F(XServerServer, aStoppedServerLeavesThePortToOtherProgramsAndStartsAgainOnIt) {
    for (int round = 0; round < 2; ++round) {
        start();
        EXPECT_FALSE(anotherProgramCanBind(port));
        JPatch::send(*server, readInput, 0);
        EXPECT_TRUE(waitUntil([&] { return anotherProgramCanBind(port); }, 1000ms)) << round;
    }
    // Two starts in a row, the listener of the first kept for the second.
    start();
    JPatch::send(*server, readInput, 0);
    start();
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
}

TEST_F(XServerServer, anotherProgramCannotTakeThePortWhileAClientIsServed) {
    start();
    LoopbackClient client = connectedClient("G");
    EXPECT_FALSE(SharingListener(port).listening());
    client.send(requestLine("/i").substr(1));
    EXPECT_EQ(client.receiveAll(defaultTimeout).text, "0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
    EXPECT_FALSE(log.contains("got exception"));
}

// A server whose port another program took between two clients: it says so
// and tries again while the program holds the port. The gap is opened by
// closing the listener the server keeps while it serves, as it goes when the
// client it served is gone for longer than the listener is kept.
class XServerLostPort : public XServerServer {
protected:
    std::string lostPortProblem() const {
        return "lost port " + std::to_string(port) + ": Address already in use; trying again";
    }
    // Serves one client, and takes the port while the request is read: the
    // connection served keeps a program without SO_REUSEADDR off it.
    std::unique_ptr<SharingListener> portTakenWhileServing() {
        LoopbackClient client = connectedClient("G");
        releaseKeptListeners(&server->serverSocket);
        auto blocker = std::make_unique<SharingListener>(port);
        EXPECT_TRUE(blocker->listening());
        client.send(requestLine("/i").substr(1));
        EXPECT_EQ(client.receiveAll(defaultTimeout).text, "0,0,0,0,0,0,0,0,0,0");
        EXPECT_TRUE(
            waitUntil([&] { return hostSide(*server).problem() == lostPortProblem(); }, defaultTimeout));
        return blocker;
    }
};

TEST_F(XServerLostPort, isTriedAgainUntilThePortIsFreeAndTheServerListensAgain) {
    start();
    std::unique_ptr<SharingListener> blocker = portTakenWhileServing();
    EXPECT_TRUE(log.waitFor("got exception", defaultTimeout));
    EXPECT_TRUE(log.contains("listen"));
    // Still a server that runs: another 1 starts nothing, and it keeps trying.
    JPatch::send(*server, readInput, 1);
    EXPECT_TRUE(server->serverSwitch.isOn());
    blocker.reset();
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(hostSide(*server).problem(), "");
    EXPECT_TRUE(waitUntil([&] { return server->serverState == XServer::waitingForClient; }, defaultTimeout));
}

TEST_F(XServerLostPort, isGivenUpWhenTheServerIsSwitchedOff) {
    start();
    std::unique_ptr<SharingListener> blocker = portTakenWhileServing();
    expectFinishes("the stop", [&] { JPatch::send(*server, readInput, 0); });
    EXPECT_TRUE(threadEnded());
    EXPECT_EQ(hostSide(*server).problem(), "");
    blocker.reset();
    // A later start listens on the freed port as any first start does.
    start();
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
}

TEST_F(XServerLostPort, isNotTriedAgainAtAFirstListen) {
    PortBlocker blocker(port);
    ASSERT_TRUE(blocker.bound());
    JPatch::send(*server, readInput, 1);
    EXPECT_TRUE(log.waitFor("listen", defaultTimeout));
    EXPECT_TRUE(threadEnded());
    EXPECT_FALSE(server->serverSwitch.isOn());
    EXPECT_EQ(hostSide(*server).problem(), "");
}
