// The listeners that a socket keeps bound between two clients: whose they
// are, what other programs may do meanwhile, and what the observer hears.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fundor/JSocket.h"
#include "testing/HostOnlyCalls.h"
#include "testing/LoopbackClient.h"
#include "testing/PortBlocker.h"
#include "testing/WaitUntil.h"

using namespace std::chrono_literals;

namespace {

// Every listener result, for as long as it lives.
class ListenerResults {
public:
    // The observer holds this object's address, so the object must stay where it is for as long as
    // it is registered. The lock lets results be added from whichever thread the observer runs on.
    ListenerResults() {
        setListenerObserver([this](const JListenerResult& result) {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.push_back(result);
        });
    }
    // Unregisters before mutex_ and seen_ are destroyed, since a destructor's body runs ahead of
    // its members' ends. Tests declare this object first, so their sockets go before it.
    ~ListenerResults() { setListenerObserver(nullptr); }
    // Returns a copy made under the lock, so a test can walk it while later listens still add
    // results.
    std::vector<JListenerResult> seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    std::mutex mutex_;
    std::vector<JListenerResult> seen_;
};

}  // namespace

TEST(KeptListenerTest, theListenerObserverSeesEveryListenWithItsRealPortAndTheReasonOfAFailure) {
    ListenerResults results;
    const auto port = static_cast<unsigned short>(freePort());
    JServerSocket first(port);
    ASSERT_TRUE(first.listen(1));
    JServerSocket second(port);
    EXPECT_FALSE(second.listen(1));
    // Closing leaves the listener kept for this socket, which is why first, and not second, is the
    // one to listen again.
    first.close();
    // Taken from the kept listeners: listening again is seen again.
    first = JServerSocket(port);
    ASSERT_TRUE(first.listen(1));
    // Port 0 leaves the choice to the system. The observer must report the port that was got, not
    // the 0 that was asked for.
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

namespace {

// A listener that has taken one client, which sent "GET", and closed as a
// server of one client does while it serves.
struct ServingListener {
    explicit ServingListener(unsigned short port) : port(port) {}

    // Listens before the client connects, then accepts and closes only the listener; the client's
    // connection stays open for listenAgainAndReply().
    bool takeClient() {
        listener = JServerSocket(port);
        if (!listener.listen(1)) return false;
        client = LoopbackClient(port);
        if (!client.send("GET")) return false;
        // Bounded, so a client that never arrives fails the test instead of hanging it. After 50
        // misses the connection is not open, and takeClient() returns false.
        for (int tries = 0; tries < 50 && !listener.accept(connection); ++tries) {
        }
        listener.close();
        return connection.isOpen();
    }
    // Listens again, then ends the client's connection with a reply.
    bool listenAgainAndReply(const std::string& reply) {
        listener = JServerSocket(port);
        // The result is held back, not returned at once, so that the client gets its reply and its
        // end even when listening failed.
        const bool listening = listener.listen(1);
        JSocket::send(connection.handle(), reply.data(), static_cast<int>(reply.size()), 0);
        // Closed before the client reads, so receiveAll() finds the end of the reply and need not
        // sit out its 5000 ms.
        connection.close();
        return listening && client.receiveAll(5000ms).text == reply;
    }

    unsigned short port;
    JServerSocket listener;
    JSocket connection;
    LoopbackClient client;
};

}  // namespace

TEST(KeptListenerTest, belongsToTheSocketThatKeptItAndAnotherSocketOnThePortGetsAddressInUse) {
    ListenerResults results;
    ServingListener first(static_cast<unsigned short>(freePort()));
    ASSERT_TRUE(first.takeClient());
    JServerSocket second(first.port);
    EXPECT_FALSE(second.listen(1));
    // The first serves on, and the second is refused while it listens too.
    EXPECT_TRUE(first.listenAgainAndReply("served"));
    second = JServerSocket(first.port);
    EXPECT_FALSE(second.listen(1));
    ASSERT_TRUE(first.takeClient());
    EXPECT_TRUE(first.listenAgainAndReply("again"));

    std::vector<JListenerResult> seen = results.seen();
    // In order: first listens, second is refused, first listens again to reply, second is refused,
    // first listens for its next client, first listens again to reply. The refusals are therefore
    // results 1 and 3.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[1].error, EADDRINUSE);
    EXPECT_EQ(seen[1].port, first.port);
    EXPECT_EQ(seen[3].error, EADDRINUSE);
}

TEST(KeptListenerTest, anotherProgramThatSharesThePortCannotTakeItWhileAClientIsServed) {
    ServingListener server(static_cast<unsigned short>(freePort()));
    ASSERT_TRUE(server.takeClient());
    // Kept after the server's listener and serving nobody: once its port is
    // free, the server's listener has outlived the time that one is kept
    // unserved.
    JServerSocket unserved(0);
    ASSERT_TRUE(unserved.listen(1));
    // Read while the socket listens, because it was made with port 0 and only localPort() tells
    // the number.
    const unsigned short unservedPort = unserved.localPort();
    unserved.close();
    EXPECT_FALSE(SharingListener(server.port).listening());
    EXPECT_FALSE(anotherProgramCanBind(server.port));
    // Polls for up to 5000 ms, so the test need not know how long an unserved listener is kept.
    ASSERT_TRUE(waitUntil([&] { return anotherProgramCanBind(unservedPort); }, 5000ms));
    // A slow request keeps the port all the same.
    EXPECT_FALSE(SharingListener(server.port).listening());
    EXPECT_TRUE(server.listenAgainAndReply("served"));
    ASSERT_TRUE(server.takeClient());
    EXPECT_TRUE(server.listenAgainAndReply("and the next"));
}

TEST(KeptListenerTest, theObserverNamesThePortListenedOnWhileAnotherThreadClosesTheListener) {
    ListenerResults results;
    const auto port = static_cast<unsigned short>(freePort());
    JServerSocket listener;
    std::atomic<bool> done{false};
    std::thread closer([&] {
        while (!done) listener.close();
    });
    for (int k = 0; k < 300; ++k) {
        listener = JServerSocket(port);
        // Whether a listen succeeds against the closer is left open; only the port that its result
        // names is checked. Nothing fatal is asserted before join(), because leaving the test with
        // a joinable thread would end the whole program.
        listener.listen(1);
    }
    done = true;
    closer.join();
    // With the closer joined, nothing closes this listener, so its result is surely the last one
    // and localPort() still answers for it.
    listener = JServerSocket(0);
    ASSERT_TRUE(listener.listen(1));

    std::vector<JListenerResult> seen = results.seen();
    ASSERT_FALSE(seen.empty());
    for (std::size_t k = 0; k + 1 < seen.size(); ++k) EXPECT_EQ(seen[k].port, port) << k;
    EXPECT_NE(seen.back().port, 0);
    EXPECT_EQ(seen.back().port, listener.localPort());
}

TEST(KeptListenerTest, aListenerOnPortZeroIsKeptUnderThePortItGot) {
    JServerSocket listener(0);
    ASSERT_TRUE(listener.listen(1));
    const unsigned short picked = listener.localPort();
    listener.close();
    EXPECT_FALSE(SharingListener(picked).listening());
    // Asks for the port by its number this time: what was kept after listening on 0 must be found
    // under the port it got.
    listener = JServerSocket(picked);
    ASSERT_TRUE(listener.listen(1));
    EXPECT_EQ(listener.localPort(), picked);
    LoopbackClient client(picked);
    EXPECT_TRUE(client.connected());
}

TEST(KeptListenerTest, keptListeningItHoldsWhatComesWhileAClientIsServedAndStillKeepsThePort) {
    const JSocketSettings saved = socketSettings();
    // socketSettings() gives the shared settings themselves, so the change reaches the sockets
    // made below. The inner block ends the server and its connections before the settings are put
    // back.
    socketSettings().whileServing = WhileServing::wait;
    {
        ServingListener server(static_cast<unsigned short>(freePort()));
        ASSERT_TRUE(server.takeClient());
        LoopbackClient next(server.port);
        // The server has closed its listener by now, yet the connection succeeds and waits, text
        // included, until the server listens again and accepts it.
        ASSERT_TRUE(next.connected());
        ASSERT_TRUE(next.send("next"));
        EXPECT_FALSE(SharingListener(server.port).listening());
        EXPECT_FALSE(anotherProgramCanBind(server.port));
        EXPECT_TRUE(server.listenAgainAndReply("served"));
        JSocket connection;
        for (int tries = 0; tries < 50 && !server.listener.accept(connection); ++tries) {
        }
        char buffer[16];
        const int got = JSocket::recv(connection.handle(), buffer, sizeof buffer, 0);
        // A failed recv gives a negative count, which as a size_t would be a huge length; max()
        // turns it into an empty text that simply fails to match.
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max(got, 0))), "next");
    }
    socketSettings() = saved;
}
