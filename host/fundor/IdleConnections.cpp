#include "fundor/IdleConnections.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

namespace {

using Clock = IdleConnections::Clock;

// A connection takes the listener's address reuse as it was when the
// connection arrived, and a connection that arrives while a stopped listener
// starts listening again can take the stopped listener's "no reuse". Such a
// connection, open or in TIME_WAIT after it, would fail every later listen
// on the port; as the listener allows now, so does each connection it gives.
void allowsAddressReuse(int connectionFd) {
    int on = 1;
    ::setsockopt(connectionFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

// The poll timeout that waits at least until `until`.
int millisecondsUntil(Clock::time_point until, Clock::time_point now) {
    if (until <= now) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
}

// Whether the connection has sent a byte or ended its side already.
bool hasBegun(int fd) {
    char byte;
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
}

}  // namespace

IdleConnections::IdleConnections(std::size_t bound) : bound_(bound) {}

IdleConnections::IdleConnections(IdleConnections&& other) noexcept
    : bound_(other.bound_),
      epoll_(std::exchange(other.epoll_, -1)),
      arrivals_(other.arrivals_),
      notBegun_(std::move(other.notBegun_)),
      begun_(std::move(other.begun_)) {
    other.notBegun_.clear();
    other.begun_.clear();
}

IdleConnections& IdleConnections::operator=(IdleConnections&& other) noexcept {
    if (this != &other) {
        closeAll();
        bound_ = other.bound_;
        epoll_ = std::exchange(other.epoll_, -1);
        arrivals_ = other.arrivals_;
        notBegun_ = std::move(other.notBegun_);
        begun_ = std::move(other.begun_);
        other.notBegun_.clear();
        other.begun_.clear();
    }
    return *this;
}

IdleConnections::~IdleConnections() { closeAll(); }

int IdleConnections::takeFirstRequest(int listenerFd, Clock::time_point until, Clock::duration idleTimeout,
                                      const std::function<bool()>& stopped) {
    for (;;) {
        const Clock::time_point now = Clock::now();
        closeExpired(now, idleTimeout);
        look(listenerFd);
        const int first = takeEarliestBegun();
        if (first >= 0) return first;
        // A wait that began at or after `until` was the last look.
        if (now >= until) return -1;
        pollfd watched[] = {{listenerFd, POLLIN, 0}, {epoll_, POLLIN, 0}};
        const int waitFor = millisecondsUntil(std::min(until, nextExpiry(idleTimeout)), now);
        if (::poll(watched, 2, waitFor) < 0 && errno != EINTR) return -1;
        if (stopped()) return -1;
        // A listener shut down by its close: nothing more comes to it.
        if ((watched[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return -1;
    }
}

void IdleConnections::gatherWhileServing(int listenerFd, Clock::duration idleTimeout) {
    look(listenerFd);
    closeExpired(Clock::now(), idleTimeout);
}

Clock::time_point IdleConnections::nextExpiry(Clock::duration idleTimeout) const {
    return notBegun_.empty() ? Clock::time_point::max() : notBegun_.begin()->second.since + idleTimeout;
}

void IdleConnections::look(int listenerFd) {
    // What one look sees began together: the oldest connection goes first,
    // also when its bytes were seen through the watch and a younger one's
    // when it was taken in.
    Seen seen;
    takeNewConnections(listenerFd, seen);
    noteBegun(seen);
    std::sort(seen.begin(), seen.end());
    for (const auto& connection : seen) begun_.push_back(connection.second);
}

void IdleConnections::takeNewConnections(int listenerFd, Seen& seen) {
    for (;;) {
        const int fd = ::accept4(listenerFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            allowsAddressReuse(fd);
            admit(fd, seen);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // none left
    }
}

void IdleConnections::admit(int fd, Seen& seen) {
    if (waitingCount() + seen.size() >= bound_) {
        if (notBegun_.empty()) {
            ::close(fd);
            return;
        }
        closeOldestNotBegun();
    }
    const std::uint64_t arrival = arrivals_++;
    // Most clients send their request with the connect: they need no watch.
    if (hasBegun(fd)) {
        seen.emplace_back(arrival, fd);
        return;
    }
    if (epoll_ < 0) epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    // Once: what matters is when the request began, not what comes after.
    // A descriptor leaves the set by itself when it is closed.
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    event.data.u64 = arrival;
    if (epoll_ < 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
        ::close(fd);
        closeWatchIfUnused();
        return;
    }
    notBegun_.emplace(arrival, Waiting{fd, Clock::now()});
}

void IdleConnections::noteBegun(Seen& seen) {
    if (notBegun_.empty()) return;
    epoll_event events[mostNotedAtOnce];
    const int count = ::epoll_wait(epoll_, events, mostNotedAtOnce, 0);
    for (int k = 0; k < count; ++k) {
        auto found = notBegun_.find(events[k].data.u64);
        if (found == notBegun_.end()) continue;
        seen.emplace_back(found->first, found->second.fd);
        notBegun_.erase(found);
    }
    closeWatchIfUnused();
}

int IdleConnections::takeEarliestBegun() {
    if (begun_.empty()) return -1;
    const int fd = begun_.front();
    begun_.pop_front();
    return fd;
}

void IdleConnections::closeExpired(Clock::time_point now, Clock::duration idleTimeout) {
    while (!notBegun_.empty() && notBegun_.begin()->second.since + idleTimeout <= now) closeOldestNotBegun();
    closeWatchIfUnused();
}

void IdleConnections::closeOldestNotBegun() {
    ::close(notBegun_.begin()->second.fd);
    notBegun_.erase(notBegun_.begin());
}

void IdleConnections::closeWatchIfUnused() {
    if (!notBegun_.empty() || epoll_ < 0) return;
    ::close(epoll_);
    epoll_ = -1;
}

void IdleConnections::closeAll() {
    for (const auto& waiting : notBegun_) ::close(waiting.second.fd);
    for (int fd : begun_) ::close(fd);
    notBegun_.clear();
    begun_.clear();
    if (epoll_ >= 0) ::close(epoll_);
    epoll_ = -1;
}
