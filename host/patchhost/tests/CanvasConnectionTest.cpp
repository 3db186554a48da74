// What clients that hold connections cost the canvas: a request that
// trickles in is dropped after its time, so that the API answers beside
// many of them, and a stream whose tab has gone gives back its slot soon.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>

#include "CanvasSupport.h"
#include "testing/WaitUntil.h"

using namespace std::chrono_literals;

namespace {

const char* const smallPatch = "module n Integer 20 20 80 40\n  value 5\n";

// More than the canvas has threads for its connections.
constexpr int slowClients = 70;
// The streams of events that the canvas keeps open at once.
constexpr int mostStreams = 32;
constexpr std::chrono::milliseconds trickleInterval{500};
// Generous beside "about a second", well short of the ten seconds a
// stream used to take to notice.
constexpr std::chrono::milliseconds closedTabNoticed{4000};

// Clients that each send a request's head a byte at a time, every
// trickleInterval, on a thread of their own while they live.
class Tricklers {
public:
    Tricklers(int port, int count) {
        for (int n = 0; n < count; ++n) clients_.emplace_back(port);
        thread_ = std::thread([this] {
            const std::string head =
                "GET /api/patch HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(200, 'x') + "\r\n\r\n";
            std::unique_lock<std::mutex> lock(mutex_);
            for (size_t at = 0; at < head.size() && !stopping_; ++at) {
                for (LoopbackClient& client : clients_) client.send(head.substr(at, 1));
                ++sent_;
                changed_.notify_all();
                changed_.wait_for(lock, trickleInterval, [this] { return stopping_; });
            }
        });
    }
    ~Tricklers() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    bool waitUntilSent(int bytes) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, patienceTimeout, [&] { return sent_ >= bytes; });
    }
    // How many of the clients the server has ended.
    int endedByServer() {
        int ended = 0;
        for (LoopbackClient& client : clients_) {
            char byte;
            pollfd ready{client.handle(), POLLIN, 0};
            if (::poll(&ready, 1, 0) > 0 && ::recv(client.handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0)
                ++ended;
        }
        return ended;
    }

private:
    std::vector<LoopbackClient> clients_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int sent_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

// The status of the reply to a new request for a stream of events; the
// connection closes when it returns.
int streamStatus(int port) {
    LoopbackClient client(port);
    client.send("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                "\r\nAccept: text/event-stream\r\n\r\n");
    std::string text;
    char buffer[256];
    while (text.find("\r\n") == std::string::npos) {
        pollfd ready{client.handle(), POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(patienceTimeout.count())) <= 0) return -1;
        ssize_t got = ::recv(client.handle(), buffer, sizeof buffer, 0);
        if (got <= 0) return -1;
        text.append(buffer, static_cast<size_t>(got));
    }
    return std::atoi(text.c_str() + text.find(' ') + 1);
}

TEST(CanvasConnections, theApiAnswersBesideClientsThatTrickleTheirRequestsAndTheyAreEnded) {
    CanvasHost host(smallPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    Tricklers slow(host.port(), slowClients);
    ASSERT_TRUE(slow.waitUntilSent(2));
    httplib::Client client("127.0.0.1", host.port());
    client.set_read_timeout(patienceTimeout);
    httplib::Result reply = client.Get("/api/patch");
    ASSERT_TRUE(reply) << "no answer beside " << slowClients << " slow clients";
    EXPECT_EQ(reply->status, 200);
    EXPECT_TRUE(waitUntil([&] { return slow.endedByServer() == slowClients; }, patienceTimeout))
        << slow.endedByServer() << " of " << slowClients << " ended";

    host.process().signal(SIGTERM);
    EXPECT_TRUE(exitedCleanly(host.process().waitForExit(patienceTimeout))) << host.process().errors();
}

// A connection to the canvas on 127.0.0.1 from another loopback address of
// the machine, as a client of another peer.
class PeerConnection {
public:
    PeerConnection(const char* from, int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &address.sin_addr);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << from;
        address.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << from;
    }
    ~PeerConnection() { ::close(fd_); }
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;

    void send(const std::string& text) { ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL); }
    bool endedByServer() const {
        char byte;
        pollfd ready{fd_, POLLIN, 0};
        return ::poll(&ready, 1, 0) > 0 && ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
    }

private:
    int fd_;
};

TEST(CanvasConnections, aSlowLinkThatKeepsSendingIsServed) {
    CanvasHost host(smallPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    // 43 KB at about 20 KB/s: more than the kernel holds for a connection
    // that is not read, and longer than a request once had in all.
    const std::string move = R"({"op": "move", "module": "n", "x": 300, "y": 300})";
    const std::string body = move + std::string(43 * 1024 - move.size(), ' ');
    const std::string request =
        "POST /api/edit HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(host.port()) +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
        body;
    constexpr size_t piece = 1024;
    constexpr std::chrono::milliseconds pieceInterval{50};
    LoopbackClient client(host.port());
    for (size_t at = 0; at < request.size(); at += piece) {
        ASSERT_TRUE(client.send(request.substr(at, piece))) << at;
        std::this_thread::sleep_for(pieceInterval);
    }
    LoopbackClient::Received reply = client.receiveAll(patienceTimeout);
    EXPECT_EQ(reply.text.rfind("HTTP/1.1 200", 0), 0u) << reply.text;
    EXPECT_EQ(host.shape()["modules"]["n"]["x"], 300);
}

TEST(CanvasConnections, aPeerHoldsNoMoreThanItsShareOfTheRequestsComingInAndTheApiAnswers) {
    CanvasHost host(smallPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    constexpr int ofOnePeer = 8;
    const std::string begun = "GET /api/patch HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    std::vector<std::unique_ptr<PeerConnection>> slow;
    for (int n = 0; n < ofOnePeer; ++n) {
        slow.push_back(std::make_unique<PeerConnection>("127.0.0.2", host.port()));
        slow.back()->send(begun);
    }
    // The canvas reads them: another request of the peer comes after them.
    ASSERT_EQ(host.get("/api/patch")["modules"].size(), 1u);
    PeerConnection newest("127.0.0.2", host.port());
    newest.send(begun);
    // One that waited longer than the newest goes; on a loaded machine the
    // canvas may have taken up the slow ones in another order than they came.
    auto oneSlowEnded = [&] {
        return std::any_of(slow.begin(), slow.end(), [](const auto& c) { return c->endedByServer(); });
    };
    EXPECT_TRUE(waitUntil(oneSlowEnded, patienceTimeout));
    EXPECT_FALSE(newest.endedByServer());
    EXPECT_EQ(host.get("/api/patch")["modules"].size(), 1u) << "another peer is served beside them";
}

TEST(CanvasConnections, aClosedTabsStreamGivesBackItsSlotSoon) {
    CanvasHost host(smallPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    std::vector<std::unique_ptr<EventStream>> tabs;
    for (int n = 0; n < mostStreams; ++n) {
        tabs.push_back(std::make_unique<EventStream>(host.port()));
        ASSERT_TRUE(tabs.back()->waitUntilOpen(patienceTimeout)) << n;
    }
    EXPECT_EQ(streamStatus(host.port()), 503);
    tabs.pop_back();
    EXPECT_TRUE(waitUntil([&] { return streamStatus(host.port()) == 200; }, closedTabNoticed));
}

}  // namespace
