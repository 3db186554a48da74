/*
 * Drives JServerSocket and JSocket over loopback connections, with LoopbackClient as the peer. The
 * fixture opens a listener on a port the system picks, and acceptOne pairs a client with its
 * accepted connection; the tests then close, copy, time out or reopen either side and check what
 * the client receives. Timeouts come from the shared socketSettings(), which the fixture saves and
 * restores around each test.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fundor/JReference.h"
#include "fundor/JSocket.h"
#include "testing/HostOnlyCalls.h"
#include "testing/LoopbackClient.h"
#include "testing/PortBlocker.h"
#include "testing/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

// Long enough that only a broken wake-up could make a test wait for it.
constexpr auto generousWait = 5s;

// Everything the peer sends until it closes (or generousWait passes); "RESET"
// when it resets.
std::string readToEnd(LoopbackClient& client) {
    LoopbackClient::Received received = client.receiveAll(generousWait);
    return received.resetByServer ? "RESET" : received.text;
}

class JSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = socketSettings();
        // Long enough not to interfere; a test about timeouts lowers its own setting before it
        // accepts.
        socketSettings().clientTimeoutSeconds = 30;
        listener = JServerSocket(0);
        ASSERT_TRUE(listener.listen(1));
        port = listener.localPort();
    }
    void TearDown() override { socketSettings() = saved; }

    // Accepts the next client, which connects from another thread and sends
    // `sent`: a connection is a client once its request begins.
    JSocket acceptOne(LoopbackClient& client, const std::string& sent = "x") {
        // The client connects and sends on another thread while this one goes through its accept
        // waits, so neither has to come first.
        auto connecting = std::async(std::launch::async, [&] {
            LoopbackClient connected(port);
            connected.send(sent);
            return connected;
        });
        JSocket connection;
        for (int tries = 0; tries < acceptTries && !listener.accept(connection); ++tries) {
        }
        // Waits for the connecting thread to end, so the client is ready for use even when no
        // accept succeeded and the check below fails.
        client = connecting.get();
        EXPECT_TRUE(connection.isOpen());
        return connection;
    }

    // Takes the byte that acceptOne's client sent.
    static void takeFirstByte(const JSocket& connection) {
        char first;
        ASSERT_EQ(JSocket::recv(connection.handle(), &first, 1, 0), 1);
    }

    // Waits of 100 ms each: far more than a client that connects needs.
    static constexpr int acceptTries = 50;

    JSocketSettings saved;
    JServerSocket listener;
    unsigned short port = 0;
};

}  // namespace

TEST_F(JSocketTest, acceptTakesAClientThatConnectsWhileItWaits) {
    auto accepted = std::async(std::launch::async, [&] {
        JSocket connection;
        return listener.accept(connection);  // one wait of at most 100 ms
    });
    LoopbackClient client(port);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send("GET"));
    EXPECT_TRUE(accepted.get());
}

TEST_F(JSocketTest, aCopyOfALiveSocketIsEmptyAndClosingItLeavesTheOriginalWorking) {
    LoopbackClient client;
    JSocket connection = acceptOne(client);
    {
        JSocket copy(connection);
        EXPECT_FALSE(copy.isOpen());
        copy.close();
        // Ownership does not pass through a copy here either: the reference made from the socket
        // is live, but a copy of that reference holds -1.
        JReference stream(connection);
        JReference streamCopy(stream);
        EXPECT_EQ(int(streamCopy), -1);
    }
    ASSERT_TRUE(connection.isOpen());
    ASSERT_EQ(JSocket::send(connection.handle(), "hi", 2, 0), 2);
    connection.close();
    EXPECT_EQ(readToEnd(client), "hi");
}

TEST_F(JSocketTest, closingASocketWakesAThreadBlockedInRecvAndOneWaitingInAccept) {
    LoopbackClient client;
    JSocket connection = acceptOne(client);
    // With the opening byte still unread, the recv below would return it at once instead of
    // blocking.
    takeFirstByte(connection);
    JSocketOutputStream stream(connection);
    auto reading = std::async(std::launch::async, [&] {
        char buffer[16];
        return JSocket::recv(int(stream), buffer, sizeof buffer, 0);
    });
    auto accepting = std::async(std::launch::async, [&] {
        bool any = false;
        JSocket next;
        // Accept gives up after each short wait, so the loop calls it again until the listener is
        // closed; the bound of 1000 keeps a failed wake-up from looping for ever.
        for (int i = 0; i < 1000 && listener.isOpen(); ++i) any = listener.accept(next) || any;
        return any;
    });
    // Still not ready after 50 ms: the reader really is blocked when the socket is closed under
    // it.
    EXPECT_EQ(reading.wait_for(50ms), std::future_status::timeout);
    connection.close();
    listener.close();
    ASSERT_EQ(reading.wait_for(generousWait), std::future_status::ready);
    EXPECT_EQ(reading.get(), SOCKET_ERROR);
    ASSERT_EQ(accepting.wait_for(generousWait), std::future_status::ready);
    EXPECT_FALSE(accepting.get());
    // The stream's number stays valid, shut down, while the stream holds it.
    char buffer[4];
    // The system's own recv reports the end of the stream, 0, on the shut-down descriptor, where
    // JSocket::recv gave the reader SOCKET_ERROR.
    EXPECT_EQ(::recv(int(stream), buffer, sizeof buffer, MSG_DONTWAIT), 0);
}

TEST_F(JSocketTest, aListenerOpensAgainAtOnceOnThePortOfAServedConnection) {
    LoopbackClient client;
    JSocket connection = acceptOne(client);
    listener.close();
    ASSERT_EQ(JSocket::send(connection.handle(), "bye", 3, 0), 3);
    connection.close();  // the server side closes first and keeps TIME_WAIT
    EXPECT_EQ(readToEnd(client), "bye");
    client.close();
    listener = JServerSocket(port);
    EXPECT_TRUE(listener.listen(1));
}

TEST_F(JSocketTest, sendToAPeerThatHasGoneGivesSocketErrorWithoutSigpipe) {
    LoopbackClient client;
    JSocket connection = acceptOne(client);
    client.close();
    std::string block(65536, 'x');
    int result = 0;
    // The first sends may still succeed, until the peer's reset has come back. A SIGPIPE at any of
    // them would end the whole test program.
    for (int i = 0; i < 100 && result != SOCKET_ERROR; ++i)
        result = JSocket::send(connection.handle(), block.data(), static_cast<int>(block.size()), 0);
    EXPECT_EQ(result, SOCKET_ERROR);
}

TEST_F(JSocketTest, aClientThatSendsNoMoreIsCutOffByTheReceiveTimeout) {
    socketSettings().clientTimeoutSeconds = 0.2;
    LoopbackClient client;
    JSocket connection = acceptOne(client);
    takeFirstByte(connection);
    char buffer[16];
    EXPECT_EQ(JSocket::recv(connection.handle(), buffer, sizeof buffer, 0), SOCKET_ERROR);
}

TEST_F(JSocketTest, aClientThatTricklesIsCutOffByTheRequestDeadline) {
    // The client timeout stays at the fixture's 30 seconds, so only the request deadline can end
    // this. The loop sleeps for up to 100 times 20 ms, 2 seconds in all, well past 0.3.
    socketSettings().requestTimeoutSeconds = 0.3;
    LoopbackClient client;
    JSocket connection = acceptOne(client);
    char buffer[16];
    int result = 0;
    for (int i = 0; i < 100 && result != SOCKET_ERROR; ++i) {
        ASSERT_TRUE(client.send("x"));
        result = JSocket::recv(connection.handle(), buffer, sizeof buffer, 0);
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(result, SOCKET_ERROR);
}

TEST_F(JSocketTest, aClientThatSentMoreThanWasReadGetsTheWholeReplyAndACleanEnd) {
    LoopbackClient client;
    // The request is 18 bytes of header and 20000 more, of which at most 10 are read. Closing a
    // TCP socket with input unread can send a reset that costs the client its reply; readToEnd
    // would then give "RESET".
    JSocket connection = acceptOne(client, "GET / HTTP/1.1\r\n\r\n" + std::string(20000, 'x'));
    char buffer[10];
    ASSERT_GT(JSocket::recv(connection.handle(), buffer, sizeof buffer, 0), 0);
    std::string reply(5000, 'r');
    ASSERT_EQ(JSocket::send(connection.handle(), reply.data(), static_cast<int>(reply.size()), 0), 5000);
    connection.close();
    EXPECT_EQ(readToEnd(client), reply);
}

TEST(JServerSocketTest, aPortThatCannotBeBoundDoesNotListen) {
    JServerSocket first(0);
    ASSERT_TRUE(first.listen(1));
    JServerSocket second(first.localPort());
    EXPECT_FALSE(second.listen(1));
    // A listener made without a port refuses to listen and to accept, and closing it twice does no
    // harm.
    JServerSocket never;
    EXPECT_FALSE(never.listen(1));
    JSocket client;
    EXPECT_FALSE(never.accept(client));
    never.close();
    never.close();
}

TEST(JServerSocketTest, aClosedListenerRefusesAtOnceAndItsNextListenOnThePortTakesItsSocket) {
    const int port = freePort();
    JServerSocket listener(static_cast<unsigned short>(port));
    ASSERT_TRUE(listener.listen(1));
    listener.close();
    // Refused although the port is still bound: a closed listener must not let clients queue up
    // unanswered.
    EXPECT_FALSE(LoopbackClient(port).connected());
    // Still bound, for the next listener of this socket.
    EXPECT_FALSE(anotherProgramCanBind(port));
    listener = JServerSocket(static_cast<unsigned short>(port));
    ASSERT_TRUE(listener.listen(1));
    LoopbackClient client(port);
    EXPECT_TRUE(client.connected());
    ASSERT_TRUE(client.send("GET"));
    JSocket connection;
    EXPECT_TRUE(listener.accept(connection));
    // A listener taken again serves as a new one.
    ASSERT_EQ(JSocket::send(connection.handle(), "ok", 2, 0), 2);
    connection.close();
    EXPECT_EQ(readToEnd(client), "ok");
}

TEST(JServerSocketTest, aClosedListenerThatNobodyTakesLeavesThePortFreeSoonAndADestroyedOneAtOnce) {
    const int port = freePort();
    JServerSocket listener(static_cast<unsigned short>(port));
    ASSERT_TRUE(listener.listen(1));
    listener.close();
    // The port is held only for a short while after close, so this polls for up to a second.
    EXPECT_TRUE(waitUntil([&] { return anotherProgramCanBind(port); }, 1000ms));
    {
        JServerSocket destroyed(static_cast<unsigned short>(port));
        ASSERT_TRUE(destroyed.listen(1));
        destroyed.close();
    }
    // Checked once, without waiting: the destructor must have freed the port by the end of the
    // block, even after a close.
    EXPECT_TRUE(anotherProgramCanBind(port));
}

TEST_F(JSocketTest, aClientSeesTheEndOfItsReplyOnlyOnceTheServerClosesItAfterListeningAgain) {
    LoopbackClient client;
    JSocket connection = acceptOne(client, "GET /h HTTP/1.1\r\n\r\n");
    listener.close();
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    // Send reports the full length even though, as the poll below shows, nothing has reached the
    // client yet.
    ASSERT_EQ(JSocket::send(connection.handle(), reply.data(), static_cast<int>(reply.size()), 0),
              static_cast<int>(reply.size()));
    // A client that reads by Content-Length could connect again now: none of
    // the reply may have arrived before the next listener is open.
    pollfd arrived{client.handle(), POLLIN, 0};
    EXPECT_EQ(::poll(&arrived, 1, 0), 0);
    listener = JServerSocket(port);
    ASSERT_TRUE(listener.listen(1));
    // Only this close lets the client read to the end, and by now the next listener is open for
    // its next connection.
    connection.close();
    EXPECT_EQ(readToEnd(client), reply);
}
