// Connections that have sent nothing wait aside while the listener stays
// open, and the first whose request begins is the client; while its server
// serves, a listener that listens on gathers those that come.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fundor/IdleConnections.h"
#include "fundor/JSocket.h"
#include "testing/HostOnlyCalls.h"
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
        saved = socketSettings();
        socketSettings().clientTimeoutSeconds = 30;
        listener = JServerSocket(0);
        ASSERT_TRUE(listener.listen(backlog));
        port = listener.localPort();
    }
    void TearDown() override { socketSettings() = saved; }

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
    for (std::size_t k = 0; k <= mostWaitingAside; ++k) clients.emplace_back(port);
    ASSERT_TRUE(acceptUntil([&] { return endedByServer(clients.front()); }));
    for (std::size_t k = 1; k < clients.size(); ++k) EXPECT_FALSE(endedByServer(clients[k])) << k;
    ASSERT_TRUE(clients[1].send("second oldest"));
    EXPECT_EQ(firstReceived(nextClient()), "second oldest");
}

TEST_F(IdleConnectionTest, anIdleConnectionIsClosedAfterTheClientTimeout) {
    socketSettings().clientTimeoutSeconds = 0.2;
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

namespace {

// A listener of the system's own, non-blocking, as a kept listener is.
class BareListener {
public:
    BareListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                     ::listen(fd_, 16) == 0 &&
                     ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        port_ = ntohs(address.sin_port);
    }
    ~BareListener() { ::close(fd_); }
    BareListener(const BareListener&) = delete;
    BareListener& operator=(const BareListener&) = delete;

    bool listening() const { return listening_; }
    int fd() const { return fd_; }
    int port() const { return port_; }

private:
    int fd_;
    bool listening_ = false;
    int port_ = 0;
};

// What the connection's peer sent first, read at once; closes it.
std::string firstBytesOf(int fd) {
    char buffer[64];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    ::close(fd);
    return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : "";
}

int takeFirstRequest(IdleConnections& idle, const BareListener& listener) {
    return idle.takeFirstRequest(listener.fd(), IdleConnections::Clock::now() + 100ms, 30s,
                                 [] { return false; });
}

}  // namespace

TEST(IdleConnectionsWhileServing, connectionsGatheredWhileServingGoInTheOrderTheirRequestsBegan) {
    BareListener listener;
    ASSERT_TRUE(listener.listening());
    IdleConnections idle;
    LoopbackClient connectedFirst(listener.port());
    LoopbackClient beganFirst(listener.port());
    ASSERT_TRUE(beganFirst.send("began first"));
    idle.gatherWhileServing(listener.fd(), 30s);
    // Seen once it waits aside; the other begins after that.
    idle.gatherWhileServing(listener.fd(), 30s);
    ASSERT_TRUE(connectedFirst.send("connected first"));
    idle.gatherWhileServing(listener.fd(), 30s);
    LoopbackClient later(listener.port());
    ASSERT_TRUE(later.send("later"));

    EXPECT_EQ(firstBytesOf(takeFirstRequest(idle, listener)), "began first");
    EXPECT_EQ(firstBytesOf(takeFirstRequest(idle, listener)), "connected first");
    EXPECT_EQ(firstBytesOf(takeFirstRequest(idle, listener)), "later");
}

TEST(IdleConnectionsWhileServing,
     aGatheredConnectionThatSendsNothingIsClosedAfterTheTimeoutAndABegunOneWaits) {
    BareListener listener;
    ASSERT_TRUE(listener.listening());
    IdleConnections idle;
    LoopbackClient begun(listener.port());
    ASSERT_TRUE(begun.send("GET /i"));
    LoopbackClient silent(listener.port());
    ASSERT_TRUE(waitUntil(
        [&] {
            idle.gatherWhileServing(listener.fd(), 200ms);
            return endedByServer(silent);
        },
        generousWait));
    EXPECT_EQ(idle.nextExpiry(200ms), IdleConnections::Clock::time_point::max());
    EXPECT_FALSE(endedByServer(begun));
    EXPECT_EQ(firstBytesOf(takeFirstRequest(idle, listener)), "GET /i");
}

// A bound of four, the rule the same for every bound.
TEST(IdleConnectionsWhileServing, beyondTheBoundANewConnectionTakesAnIdleOnesPlaceOrIsClosedAtOnce) {
    BareListener listener;
    ASSERT_TRUE(listener.listening());
    IdleConnections idle(4);
    std::vector<LoopbackClient> clients;
    auto arrive = [&](const std::string& request) {
        clients.emplace_back(listener.port());
        if (!request.empty()) {
            EXPECT_TRUE(clients.back().send(request));
        }
        idle.gatherWhileServing(listener.fd(), 30s);
    };
    arrive("first");
    arrive("");  // idle: the place a request takes
    arrive("second");
    arrive("third");
    arrive("fourth");
    EXPECT_TRUE(waitUntil([&] { return endedByServer(clients[1]); }, generousWait));
    arrive("fifth");  // every one waiting has begun: the newest goes
    EXPECT_TRUE(waitUntil([&] { return endedByServer(clients[5]); }, generousWait));
    for (const char* request : {"first", "second", "third", "fourth"})
        EXPECT_EQ(firstBytesOf(takeFirstRequest(idle, listener)), request);
}
