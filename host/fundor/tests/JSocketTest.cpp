#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fundor/JReference.h"
#include "fundor/JSocket.h"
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
        saved = JSocket::settings();
        JSocket::settings().clientTimeoutSeconds = 30;
        listener = JServerSocket(0);
        ASSERT_TRUE(listener.listen(1));
        port = listener.localPort();
    }
    void TearDown() override { JSocket::settings() = saved; }

    // Accepts the next client, which connects from another thread.
    JSocket acceptOne(LoopbackClient& client) {
        auto connecting = std::async(std::launch::async, [&] { return LoopbackClient(port); });
        JSocket connection;
        while (!listener.accept(connection)) {
        }
        client = connecting.get();
        return connection;
    }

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
    EXPECT_TRUE(accepted.get());
}

TEST_F(JSocketTest, aCopyOfALiveSocketIsEmptyAndClosingItLeavesTheOriginalWorking) {
    LoopbackClient client;
    JSocket connection = acceptOne(client);
    {
        JSocket copy(connection);
        EXPECT_FALSE(copy.isOpen());
        copy.close();
        JReference stream(connection);
        JReference streamCopy(stream);
        EXPECT_EQ(int(streamCopy), -1);
    }
    ASSERT_TRUE(connection.isOpen());
    ASSERT_EQ(JSocket::send(connection.handle(), "hi", 2, 0), 2);
    char buffer[2];
    EXPECT_EQ(::recv(client.handle(), buffer, 2, MSG_WAITALL), 2);
}

TEST_F(JSocketTest, closingASocketWakesAThreadBlockedInRecvAndOneWaitingInAccept) {
    LoopbackClient client;
    JSocket connection = acceptOne(client);
    JSocketOutputStream stream(connection);
    auto reading = std::async(std::launch::async, [&] {
        char buffer[16];
        return JSocket::recv(int(stream), buffer, sizeof buffer, 0);
    });
    auto accepting = std::async(std::launch::async, [&] {
        bool any = false;
        JSocket next;
        for (int i = 0; i < 1000 && listener.isOpen(); ++i) any = listener.accept(next) || any;
        return any;
    });
    EXPECT_EQ(reading.wait_for(50ms), std::future_status::timeout);
    connection.close();
    listener.close();
    ASSERT_EQ(reading.wait_for(generousWait), std::future_status::ready);
    EXPECT_EQ(reading.get(), SOCKET_ERROR);
    ASSERT_EQ(accepting.wait_for(generousWait), std::future_status::ready);
    EXPECT_FALSE(accepting.get());
    // The stream's number stays valid, shut down, while the stream holds it.
    char buffer[4];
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
    JServerSocket again(port);
    EXPECT_TRUE(again.listen(1));
}

TEST_F(JSocketTest, sendToAPeerThatHasGoneGivesSocketErrorWithoutSigpipe) {
    LoopbackClient client;
    JSocket connection = acceptOne(client);
    client.close();
    std::string block(65536, 'x');
    int result = 0;
    for (int i = 0; i < 100 && result != SOCKET_ERROR; ++i)
        result = JSocket::send(connection.handle(), block.data(), static_cast<int>(block.size()), 0);
    EXPECT_EQ(result, SOCKET_ERROR);
}

TEST_F(JSocketTest, aClientThatSendsNothingIsCutOffByTheReceiveTimeout) {
    JSocket::settings().clientTimeoutSeconds = 0.2;
    LoopbackClient client;
    JSocket connection = acceptOne(client);
    char buffer[16];
    EXPECT_EQ(JSocket::recv(connection.handle(), buffer, sizeof buffer, 0), SOCKET_ERROR);
}

TEST_F(JSocketTest, aClientThatTricklesIsCutOffByTheRequestDeadline) {
    JSocket::settings().requestTimeoutSeconds = 0.3;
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
    JSocket connection = acceptOne(client);
    std::string request = "GET / HTTP/1.1\r\n\r\n" + std::string(20000, 'x');
    ASSERT_TRUE(client.send(request));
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
    JServerSocket never;
    EXPECT_FALSE(never.listen(1));
    JSocket client;
    EXPECT_FALSE(never.accept(client));
    never.close();
    never.close();
}

TEST(JServerSocketTest, aClosedListenerRefusesAtOnceAndTheNextListenerOnItsPortTakesItsSocket) {
    const int port = freePort();
    JServerSocket first(static_cast<unsigned short>(port));
    ASSERT_TRUE(first.listen(1));
    first.close();
    EXPECT_FALSE(LoopbackClient(port).connected());
    // Still bound, for the next listener of this process.
    EXPECT_FALSE(anotherProgramCanBind(port));
    JServerSocket second(static_cast<unsigned short>(port));
    ASSERT_TRUE(second.listen(1));
    LoopbackClient client(port);
    EXPECT_TRUE(client.connected());
    JSocket connection;
    EXPECT_TRUE(second.accept(connection));
    // A listener taken again serves as a new one.
    ASSERT_EQ(JSocket::send(connection.handle(), "ok", 2, 0), 2);
    connection.close();
    EXPECT_EQ(readToEnd(client), "ok");
}

TEST(JServerSocketTest, aClosedListenerThatNobodyTakesLeavesThePortFreeSoon) {
    const int port = freePort();
    {
        JServerSocket listener(static_cast<unsigned short>(port));
        ASSERT_TRUE(listener.listen(1));
    }
    EXPECT_TRUE(waitUntil([&] { return anotherProgramCanBind(port); }, 1000ms));
}

TEST(JServerSocketTest, aListenerWhoseListenFailedListensOnceItsPortIsFree) {
    const int port = freePort();
    JServerSocket first(static_cast<unsigned short>(port));
    ASSERT_TRUE(first.listen(1));
    first.close();
    {
        SharingListener other(port);
        ASSERT_TRUE(other.listening());
        JServerSocket refused(static_cast<unsigned short>(port));
        EXPECT_FALSE(refused.listen(1));
    }
    // The kept socket, which did not listen, must not pass a shutdown on to
    // the connections that it accepts later.
    JServerSocket again(static_cast<unsigned short>(port));
    ASSERT_TRUE(again.listen(1));
    LoopbackClient client(port);
    JSocket connection;
    ASSERT_TRUE(again.accept(connection));
    ASSERT_TRUE(client.send("hi"));
    char buffer[2];
    EXPECT_EQ(JSocket::recv(connection.handle(), buffer, 2, 0), 2);
}

namespace {

// Every listener result, for as long as it lives.
class ListenerResults {
public:
    ListenerResults() {
        JServerSocket::setListenerObserver([this](const JListenerResult& result) {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.push_back(result);
        });
    }
    ~ListenerResults() { JServerSocket::setListenerObserver(nullptr); }
    std::vector<JListenerResult> seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    std::mutex mutex_;
    std::vector<JListenerResult> seen_;
};

}  // namespace

TEST(JServerSocketTest, theListenerObserverSeesEveryListenWithItsRealPortAndTheReasonOfAFailure) {
    ListenerResults results;
    const auto port = static_cast<unsigned short>(freePort());
    JServerSocket first(port);
    ASSERT_TRUE(first.listen(1));
    JServerSocket second(port);
    EXPECT_FALSE(second.listen(1));
    first.close();
    // Taken from the kept listeners: listening again is seen again.
    JServerSocket again(port);
    ASSERT_TRUE(again.listen(1));
    JServerSocket picked(0);
    ASSERT_TRUE(picked.listen(1));

    std::vector<JListenerResult> seen = results.seen();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].address, "127.0.0.1");
    EXPECT_EQ(seen[0].port, port);
    EXPECT_EQ(seen[0].error, 0);
    EXPECT_EQ(seen[1].port, port);
    EXPECT_EQ(seen[1].error, EADDRINUSE);
    EXPECT_EQ(seen[2].port, port);
    EXPECT_EQ(seen[2].error, 0);
    EXPECT_NE(seen[3].port, 0);
    EXPECT_EQ(seen[3].port, picked.localPort());
}
