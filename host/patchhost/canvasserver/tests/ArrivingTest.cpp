// How fast a request must come, and how many may be coming at once.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "canvasserver/ArrivingConnections.h"
#include "canvasserver/ArrivingRequest.h"

namespace {

using namespace std::chrono_literals;
using Clock = RequestPace::Clock;

TEST(RequestPace, givesTheNextByteThePauseOrWhatTheRateHasEarnedWhicheverEndsFirst) {
    const Clock::time_point start{};
    struct Case {
        std::chrono::milliseconds lastByte;
        size_t received;
        std::chrono::milliseconds due;
    };
    const Case cases[] = {
        {0ms, 0, 2000ms},          // the first byte, within the pause and the grace
        {1500ms, 1024, 2250ms},    // trickled bytes have earned little beyond the grace
        {1000ms, 4096, 3000ms},    // a second's worth at the slowest rate: the pause ends first
        {9000ms, 40960, 11000ms},  // a slow link that keeps sending
        {9000ms, 20480, 7000ms},   // below the slowest rate: already late
    };
    for (const Case& c : cases)
        EXPECT_EQ(RequestPace::nextByteDue(start, start + c.lastByte, c.received), start + c.due)
            << c.lastByte.count() << " ms, " << c.received << " bytes";
}

// Connections as socket pairs: the server's end is counted, the client's
// end sees whether it was ended.
class Connections {
public:
    explicit Connections(size_t count) {
        for (size_t n = 0; n < count; ++n) {
            int ends[2];
            EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
            server_.push_back(ends[0]);
            client_.push_back(ends[1]);
        }
    }
    ~Connections() {
        for (int end : server_) ::close(end);
        for (int end : client_) ::close(end);
    }
    int server(size_t n) const { return server_[n]; }
    // The indices of the connections whose server's end was shut down.
    std::vector<size_t> ended() const {
        std::vector<size_t> ended;
        for (size_t n = 0; n < client_.size(); ++n) {
            pollfd ready{client_[n], POLLIN, 0};
            char byte;
            if (::poll(&ready, 1, 0) > 0 && ::recv(client_[n], &byte, 1, MSG_DONTWAIT) == 0)
                ended.push_back(n);
        }
        return ended;
    }

private:
    std::vector<int> server_, client_;
};

TEST(ArrivingConnections, oneBeyondABoundEndsTheLongestWaitingOfThePeerThatHoldsMost) {
    constexpr size_t ofOne = mostArrivingOfOnePeer;
    static_assert(mostArrivingInAll == 2 * ofOne, "the cases fill the bound with two peers");
    struct Case {
        const char* name;
        std::vector<std::string> peers;  // in the order they come
        std::vector<size_t> ended;
    };
    std::vector<std::string> oneFull(ofOne, "a"), twoFull(ofOne, "a");
    twoFull.insert(twoFull.end(), ofOne, "b");
    auto with = [](std::vector<std::string> peers, std::vector<std::string> more) {
        peers.insert(peers.end(), more.begin(), more.end());
        return peers;
    };
    const Case cases[] = {
        {"one peer at its bound", oneFull, {}},
        {"one more of that peer", with(oneFull, {"a"}), {0}},
        {"another peer beside it", with(oneFull, {"b"}), {}},
        {"a third peer when all are taken", with(twoFull, {"c"}), {0}},
        {"a peer that holds most", with(with(oneFull, {"b", "b"}), {"c", "c", "c", "c", "c", "c", "c"}), {0}},
        {"two more when all are taken", with(twoFull, {"c", "d"}), {0, ofOne}},
    };
    for (const Case& c : cases) {
        Connections connections(c.peers.size());
        ArrivingConnections arriving;
        for (size_t n = 0; n < c.peers.size(); ++n) arriving.arrive(connections.server(n), c.peers[n]);
        EXPECT_EQ(connections.ended(), c.ended) << c.name;
    }
}

TEST(ArrivingConnections, aConnectionWhoseRequestCameMakesRoom) {
    const size_t count = mostArrivingOfOnePeer + 1;
    Connections connections(count);
    ArrivingConnections arriving;
    for (size_t n = 0; n + 1 < count; ++n) arriving.arrive(connections.server(n), "a");
    arriving.arrived(connections.server(0));
    arriving.arrive(connections.server(count - 1), "a");
    EXPECT_EQ(connections.ended(), std::vector<size_t>{});
}

}  // namespace
