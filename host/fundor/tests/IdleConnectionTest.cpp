// Connections that have sent nothing wait aside while the listener stays
// open, and the first whose request begins is the client.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fundor/IdleConnections.h"
#include "fundor/JSocket.h"
#include "testing/LoopbackClient.h"
#include "testing/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

constexpr auto generousWait = 5s;

// Whether the server has ended the connection (cleanly or by a reset).
bool endedByServer(const LoopbackClient& client) {
    pollfd waiting{client.handle(), POLLIN, 0};
    if (::poll(&waiting, 1, 0) <= 0) return false;
    char byte;
    return ::recv(client.handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

class IdleConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = JSocket::settings();
        JSocket::settings().clientTimeoutSeconds = 30;
        listener = JServerSocket(0);
        ASSERT_TRUE(listener.listen(backlog));
        port = listener.localPort();
    }
    void TearDown() override { JSocket::settings() = saved; }

    // The client that the next accepts give, within a few of their waits.
    JSocket nextClient() {
        JSocket connection;
        for (int tries = 0; tries < 50 && !listener.accept(connection); ++tries) {
        }
        return connection;
    }
    // What the connection's client sent first.
    static std::string firstReceived(const JSocket& connection) {
        char buffer[64];
        const int got = JSocket::recv(connection.handle(), buffer, sizeof buffer, 0);
        return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : "";
    }
    // Accepts, as a server does, until the condition holds.
    bool acceptUntil(const std::function<bool()>& condition) {
        return waitUntil(
            [&] {
                JSocket ignored;
                listener.accept(ignored);
                return condition();
            },
            generousWait);
    }

    // Room for every connection that a test opens before it accepts.
    static constexpr int backlog = 64;

    JSocketSettings saved;
    JServerSocket listener;
    unsigned short port = 0;
};

}  // namespace

TEST_F(IdleConnectionTest, anIdleConnectionWaitsAsideAcrossClientsAndTheListenerClosedBetweenThem) {
    LoopbackClient idle(port);
    LoopbackClient first(port);
    ASSERT_TRUE(first.send("first"));
    JSocket served = nextClient();
    ASSERT_TRUE(served.isOpen());
    EXPECT_EQ(firstReceived(served), "first");

    // Served as a one-client server serves: no listener meanwhile.
    listener.close();
    listener = JServerSocket(port);
    ASSERT_TRUE(listener.listen(backlog));
    served.close();
    EXPECT_TRUE(first.receiveAll(generousWait).closedByServer);

    LoopbackClient second(port);
    ASSERT_TRUE(second.send("second"));
    JSocket next = nextClient();
    EXPECT_EQ(firstReceived(next), "second");
    ASSERT_TRUE(idle.send("late"));
    JSocket late = nextClient();
    EXPECT_EQ(firstReceived(late), "late");
}

TEST_F(IdleConnectionTest, aConnectionThatEndsItsSideWithoutSendingIsAClient) {
    LoopbackClient idle(port);
    LoopbackClient ending(port);
    ending.shutdownSending();
    JSocket connection = nextClient();
    ASSERT_TRUE(connection.isOpen());
    char byte;
    EXPECT_EQ(JSocket::recv(connection.handle(), &byte, 1, 0), 0);
}

TEST_F(IdleConnectionTest, beyondTheBoundTheOldestIdleConnectionIsClosed) {
    std::vector<LoopbackClient> clients;
    for (std::size_t k = 0; k <= IdleConnections::maxWaiting; ++k) clients.emplace_back(port);
    ASSERT_TRUE(acceptUntil([&] { return endedByServer(clients.front()); }));
    for (std::size_t k = 1; k < clients.size(); ++k) EXPECT_FALSE(endedByServer(clients[k])) << k;
    ASSERT_TRUE(clients[1].send("second oldest"));
    EXPECT_EQ(firstReceived(nextClient()), "second oldest");
}

TEST_F(IdleConnectionTest, anIdleConnectionIsClosedAfterTheClientTimeout) {
    JSocket::settings().clientTimeoutSeconds = 0.2;
    LoopbackClient idle(port);
    JSocket given;
    ASSERT_TRUE(waitUntil(
        [&] {
            EXPECT_FALSE(listener.accept(given));
            return endedByServer(idle);
        },
        generousWait));
}

TEST_F(IdleConnectionTest, idleConnectionsEndWithTheServer) {
    LoopbackClient idle(port);
    JSocket none;
    EXPECT_FALSE(listener.accept(none));
    // Closed for good: nobody listens again on the port.
    listener.close();
    EXPECT_TRUE(waitUntil([&] { return endedByServer(idle); }, generousWait));

    auto owner = std::make_unique<JServerSocket>(port);
    ASSERT_TRUE(owner->listen(backlog));
    LoopbackClient another(port);
    EXPECT_FALSE(owner->accept(none));
    owner.reset();
    EXPECT_TRUE(endedByServer(another));
}
