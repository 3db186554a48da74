// The server under faults, over real sockets on 127.0.0.1: many starts and
// stops on one port, peers that vanish in the middle of a reply, and a burst
// of concurrent clients. After each, the process holds what it held before.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../XServer.h"
#include "LiveAllocations.h"
#include "ServerTestClient.h"
#include "fundor/KeptListeners.h"
#include "hostside/JModuleHostSide.h"
#include "tarnel/JPatch.h"
#include "testing/LoopbackClient.h"
#include "testing/PortBlocker.h"
#include "testing/ProcessCounts.h"
#include "testing/WaitUntil.h"

namespace {

using namespace servertest;
using namespace std::chrono_literals;

constexpr int readInput = 0;
constexpr int firstIntInput = 2;
constexpr int firstStringInput = 22;
constexpr int stringInputCount = 10;

const std::string integers = "1,2,3,4,5,6,7,8,9,10";

// What the process holds: descriptors, threads and heap blocks.
struct Holdings {
    std::size_t descriptors = openDescriptorCount();
    std::size_t threads = threadCount();
    std::size_t allocations = liveAllocations();
    bool operator==(const Holdings& other) const {
        return descriptors == other.descriptors && threads == other.threads &&
               allocations == other.allocations;
    }
};

std::ostream& operator<<(std::ostream& out, const Holdings& h) {
    return out << h.descriptors << " descriptors, " << h.threads << " threads, " << h.allocations
               << " heap blocks";
}

class XServerFaults : public ::testing::Test {
protected:
    XServerFaults() {
        std::string error;
        auto made = std::make_unique<XServer>();
        made->port = port;
        server = static_cast<XServer*>(patch.add("srv", std::move(made), error));
        for (int k = 0; k < 10; ++k) JPatch::send(*server, firstIntInput + k, k + 1);
    }
    ~XServerFaults() override { stop(); }

    bool listening() const {
        return waitUntil([&] { return server->serverState == XServer::waitingForClient; }, defaultTimeout);
    }
    void start() {
        JPatch::send(*server, readInput, 1);
        ASSERT_TRUE(listening());
    }
    // close() returns once the server thread has ended.
    void stop() { JPatch::send(*server, readInput, 0); }
    std::string get(const std::string& path) { return replyTo(port, requestLine(path)); }
    // The thread that closes kept listeners ends a second after the last
    // listener it kept: the figures are taken without it.
    static bool keptListenerCloserEnded() {
        return waitUntil([] { return threadsNamed(keptListenerCloserName) == 0; }, defaultTimeout);
    }
    // Waits until the server is back to what it held at the baseline; the
    // last connection may still be closing when a test asks.
    void expectHoldingsBackTo(const Holdings& baseline) {
        Holdings now;
        EXPECT_TRUE(waitUntil(
            [&] {
                now = Holdings();
                return now == baseline;
            },
            defaultTimeout))
            << "now " << now << ", before " << baseline;
    }

    int port = freePort();
    JPatch patch;
    XServer* server = nullptr;
};

TEST_F(XServerFaults, fiveHundredStartsAndStopsOnOnePortLeaveNoThreadAndNoDescriptor) {
    // ThreadSanitizer starts a thread of its own with the program's first
    // other thread; one made and joined here keeps it out of the figures.
    std::thread([] {}).join();
    ASSERT_TRUE(keptListenerCloserEnded());
    const std::size_t threadsWithoutServer = threadCount();
    start();
    EXPECT_EQ(get("/i"), integers);
    ASSERT_TRUE(listening());
    stop();
    // A stopped thread has left run() but may still be on its way out.
    ASSERT_TRUE(waitUntil([&] { return threadCount() == threadsWithoutServer; }, defaultTimeout));
    const Holdings baseline;

    for (int round = 0; round < 500; ++round) {
        start();
        LoopbackClient cutShort;
        // Every tenth round stops the server while it listens; the others
        // while it serves a request cut short.
        if (round % 10 != 0) {
            if (round % 2 == 0) {
                ASSERT_EQ(get("/i"), integers) << round;
            }
            // A connection is a client once its first byte has come.
            cutShort = LoopbackClient::whenListening(port, defaultTimeout);
            cutShort.send("GET /i HTTP/1.1");
            ASSERT_TRUE(waitUntil([&] { return server->serverState == XServer::serving; }, defaultTimeout))
                << round;
        }
        stop();
        // The stop has waited for run() to end; the thread may still be on its way out.
        ASSERT_TRUE(waitUntil([&] { return !server->serverThread.isRunning(); }, defaultTimeout)) << round;
        if (cutShort.connected()) {
            EXPECT_TRUE(cutShort.receiveAll(defaultTimeout).closedByServer) << round;
        }
    }
    expectHoldingsBackTo(baseline);
    start();
    EXPECT_EQ(get("/i"), integers);
}

// Another program takes the port while a client is served (the listener
// the server keeps meanwhile is closed, as when the client it served is gone
// for longer than that listener is kept), then lets go of it.
TEST_F(XServerFaults, aPortLostAndFoundAgainLeavesNothingBehind) {
    start();
    auto loseAndFindThePort = [&] {
        LoopbackClient client = LoopbackClient::whenListening(port, defaultTimeout);
        ASSERT_TRUE(client.send("G"));
        ASSERT_TRUE(waitUntil([&] { return server->serverState == XServer::serving; }, defaultTimeout));
        releaseKeptListeners(&server->serverSocket);
        {
            SharingListener taker(port);
            ASSERT_TRUE(taker.listening());
            client.send("ET /i HTTP/1.0\r\n\r\n");
            EXPECT_EQ(client.receiveAll(defaultTimeout).text, integers);
            ASSERT_TRUE(waitUntil([&] { return !hostSide(*server).problem().empty(); }, defaultTimeout));
        }
        EXPECT_EQ(get("/i"), integers);
        ASSERT_TRUE(listening());
    };
    // The first loss makes what the process keeps for good (its queue of
    // lines for stderr among them).
    loseAndFindThePort();
    ASSERT_TRUE(keptListenerCloserEnded());
    const Holdings baseline;
    for (int round = 0; round < 3; ++round) loseAndFindThePort();
    ASSERT_TRUE(keptListenerCloserEnded());
    expectHoldingsBackTo(baseline);
}

// A client whose receive buffer is made small before it connects: the
// window it offers stays small, so that the server's send of a long reply
// mostly waits on the client's reading. (Over loopback the server's send
// buffer starts large enough to take a 1 MB reply at times all the same.)
class NarrowClient {
public:
    explicit NarrowClient(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        waitUntil(
            [&] {
                if (fd_ >= 0) ::close(fd_);
                fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                int small = 4096;
                ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
                return ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            },
            defaultTimeout);
    }
    ~NarrowClient() { close(); }
    NarrowClient(const NarrowClient&) = delete;
    NarrowClient& operator=(const NarrowClient&) = delete;

    int handle() const { return fd_; }
    bool send(const std::string& text) {
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }
    // Waits until the reply has begun to arrive.
    bool replyBegun() {
        pollfd waiting{fd_, POLLIN, 0};
        return ::poll(&waiting, 1, static_cast<int>(defaultTimeout.count())) == 1;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// How the peer of a long reply goes away once the reply has begun.
enum class Vanishing { closeAfterTenBytes, resetAfterTenBytes, resetWithoutReading };

void vanish(NarrowClient& client, Vanishing how) {
    ASSERT_TRUE(client.replyBegun());
    if (how != Vanishing::resetWithoutReading) {
        char first[10];
        size_t taken = 0;
        while (taken < sizeof first) {
            ssize_t got = ::recv(client.handle(), first + taken, sizeof first - taken, 0);
            if (got <= 0) break;
            taken += static_cast<size_t>(got);
        }
        ASSERT_EQ(taken, sizeof first);
    }
    // Unread input makes even a plain close end the connection with a reset;
    // SO_LINGER of 0 resets it whatever was read.
    if (how != Vanishing::closeAfterTenBytes) {
        linger abort{1, 0};
        ::setsockopt(client.handle(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    client.close();
}

TEST_F(XServerFaults, aPeerThatVanishesMidReplyCostsOneConnectionAndNothingElse) {
    const std::string value(100 * 1000, 'v');
    for (int k = 0; k < stringInputCount; ++k) JPatch::send(*server, firstStringInput + k, value);
    start();
    EXPECT_EQ(get("/i"), integers);
    ASSERT_TRUE(listening());
    const std::size_t descriptors = openDescriptorCount();

    for (Vanishing how :
         {Vanishing::closeAfterTenBytes, Vanishing::resetAfterTenBytes, Vanishing::resetWithoutReading}) {
        const int round = static_cast<int>(how);
        {
            NarrowClient client(port);
            ASSERT_TRUE(client.send(requestLine("/s"))) << round;
            vanish(client, how);
        }
        // Were SIGPIPE raised, the test program would have ended here. The
        // server listens again once it is done with the vanished peer: its
        // send failed, or (on a loaded machine) the kernel had taken the
        // whole reply before the peer went.
        ASSERT_TRUE(listening()) << round;
        EXPECT_EQ(get("/i"), integers) << round;
        ASSERT_TRUE(listening()) << round;
        EXPECT_TRUE(waitUntil([&] { return openDescriptorCount() == descriptors; }, defaultTimeout))
            << openDescriptorCount() << " descriptors, " << descriptors << " before";
    }
}

// One client of the burst: requests on fresh connections until the end.
struct BurstTally {
    int whole = 0;
    int refused = 0;
    std::vector<std::string> wrong;
};

BurstTally requestUntil(int port, std::chrono::steady_clock::time_point end) {
    BurstTally tally;
    while (std::chrono::steady_clock::now() < end) {
        LoopbackClient client(port);
        if (!client.connected()) {
            ++tally.refused;
            // Gives the server's thread a turn before the next attempt.
            std::this_thread::sleep_for(1ms);
            continue;
        }
        // A connection queued on a listener that then closed is reset unanswered.
        client.send(requestLine("/i"));
        LoopbackClient::Received reply = client.receiveAll(defaultTimeout);
        if (reply.text == integers && reply.closedByServer)
            ++tally.whole;
        else if (reply.text.empty() && reply.closedByServer)
            ++tally.refused;
        else
            tally.wrong.push_back(reply.text + (reply.closedByServer ? "" : " (still open)"));
    }
    return tally;
}

TEST_F(XServerFaults, aBurstOfConcurrentClientsGetsWholeRepliesOrRefusals) {
    constexpr int clients = 32;
    start();
    EXPECT_EQ(get("/i"), integers);
    ASSERT_TRUE(listening());
    // The request started the closer of kept listeners; the last figures too
    // are taken once it has ended again.
    ASSERT_TRUE(keptListenerCloserEnded());
    const Holdings baseline;

    int whole = 0;
    {
        std::vector<BurstTally> tallies(clients);
        std::vector<std::thread> threads;
        const auto end = std::chrono::steady_clock::now() + 1s;
        for (int n = 0; n < clients; ++n)
            threads.emplace_back([&, n] { tallies[n] = requestUntil(port, end); });
        for (std::thread& thread : threads) thread.join();
        for (const BurstTally& tally : tallies) {
            whole += tally.whole;
            for (const std::string& reply : tally.wrong)
                ADD_FAILURE() << "a partial or wrong reply: " << reply;
        }
    }
    EXPECT_GT(whole, 0);
    EXPECT_EQ(get("/i"), integers);
    ASSERT_TRUE(listening());
    expectHoldingsBackTo(baseline);
}

}  // namespace
