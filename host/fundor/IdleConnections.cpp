#include "fundor/IdleConnections.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

using Clock = IdleConnections::Clock;

constexpr Clock::time_point notBegun = Clock::time_point::max();

// The poll timeout that waits at least until `until`.
int millisecondsUntil(Clock::time_point until, Clock::time_point now) {
    if (until <= now) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
}

}  // namespace

IdleConnections::IdleConnections(IdleConnections&& other) noexcept : waiting_(std::move(other.waiting_)) {
    other.waiting_.clear();
}

IdleConnections& IdleConnections::operator=(IdleConnections&& other) noexcept {
    if (this != &other) {
        closeAll();
        waiting_ = std::move(other.waiting_);
        other.waiting_.clear();
    }
    return *this;
}

IdleConnections::~IdleConnections() { closeAll(); }

int IdleConnections::takeFirstRequest(int listenerFd, Clock::time_point until, Clock::duration idleTimeout,
                                      const std::function<bool()>& stopped) {
    for (;;) {
        const Clock::time_point now = Clock::now();
        closeExpired(now, idleTimeout);
        // Begun while the listener was kept, or seen with the one taken last.
        const int begun = takeEarliestBegun();
        if (begun >= 0) return begun;
        bool listenerReady = false;
        const bool listenerFine =
            pollOnce(listenerFd, millisecondsUntil(std::min(until, nextExpiry(idleTimeout)), now), listenerReady);
        if (stopped()) return -1;
        const int first = takeEarliestBegun();
        if (first >= 0) return first;
        if (!listenerFine) return -1;
        // One at a time: the next look, which the one taken may answer at
        // once, finds the listener ready again if more wait.
        if (listenerReady) takeNewConnections(listenerFd, 1);
        // A wait that began at or after `until` was the last look.
        if (now >= until) return -1;
    }
}

void IdleConnections::gatherWhileServing(int listenerFd, Clock::duration idleTimeout) {
    bool listenerReady = false;
    if (pollOnce(listenerFd, 0, listenerReady) && listenerReady) {
        takeNewConnections(listenerFd, maxWaiting);
        // A client sends its request the moment it has connected.
        pollOnce(listenerFd, 0, listenerReady);
    }
    closeExpired(Clock::now(), idleTimeout);
}

void IdleConnections::addWatched(int listenerFd, std::vector<pollfd>& polled) const {
    polled.push_back(pollfd{listenerFd, POLLIN, 0});
    for (const Waiting& connection : waiting_)
        if (connection.began == notBegun) polled.push_back(pollfd{connection.fd, POLLIN, 0});
}

Clock::time_point IdleConnections::nextExpiry(Clock::duration idleTimeout) const {
    return waiting_.empty() ? Clock::time_point::max() : waiting_.front().since + idleTimeout;
}

bool IdleConnections::pollOnce(int listenerFd, int milliseconds, bool& listenerReady) {
    polled_.clear();
    addWatched(listenerFd, polled_);
    if (::poll(polled_.data(), polled_.size(), milliseconds) < 0) return errno == EINTR;
    // Those seen in the same poll began together: the oldest goes first.
    const Clock::time_point seen = Clock::now();
    std::size_t k = 1;
    for (Waiting& connection : waiting_) {
        if (connection.began != notBegun) continue;
        if (polled_[k++].revents != 0) connection.began = seen;
    }
    listenerReady = (polled_[0].revents & POLLIN) != 0;
    return polled_[0].revents == 0 || listenerReady;
}

int IdleConnections::takeEarliestBegun() {
    auto first = waiting_.end();
    for (auto at = waiting_.begin(); at != waiting_.end(); ++at)
        if (at->began != notBegun && (first == waiting_.end() || at->began < first->began)) first = at;
    if (first == waiting_.end()) return -1;
    const int fd = first->fd;
    waiting_.erase(first);
    return fd;
}

void IdleConnections::takeNewConnections(int listenerFd, std::size_t atMost) {
    for (std::size_t taken = 0; taken < atMost; ++taken) {
        const int fd = ::accept4(listenerFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // none left
        }
        if (waiting_.size() >= maxWaiting) {
            ::close(waiting_.front().fd);
            waiting_.pop_front();
        }
        waiting_.push_back(Waiting{fd, Clock::now(), notBegun});
    }
}

void IdleConnections::closeExpired(Clock::time_point now, Clock::duration idleTimeout) {
    while (!waiting_.empty() && waiting_.front().since + idleTimeout <= now) {
        ::close(waiting_.front().fd);
        waiting_.pop_front();
    }
}

void IdleConnections::closeAll() {
    for (const Waiting& connection : waiting_) ::close(connection.fd);
    waiting_.clear();
}
