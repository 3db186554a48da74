// The listener between requests: a client that connects again the moment its
// reply has ended is served, the port is free soon after a stop, and no
// other program takes it while a request is served.
#include "XServerServerFixture.h"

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
