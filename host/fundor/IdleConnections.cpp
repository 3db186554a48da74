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

// How many begun requests one look takes note of; the rest are noted by the next.
constexpr int mostNotedAtOnce = 64;

// The poll timeout that waits at least until `until`.
int millisecondsUntil(Clock::time_point until, Clock::time_point now) {
    if (until <= now) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
}

}  // namespace

IdleConnections::IdleConnections(std::size_t bound) : bound_(bound) {}

IdleConnections::IdleConnections(IdleConnections&& other) noexcept
    : bound_(other.bound_),
      epoll_(std::exchange(other.epoll_, -1)),
      arrivals_(other.arrivals_),
      notBegun_(std::move(other.notBegun_)),
      notBegunByFd_(std::move(other.notBegunByFd_)),
      begun_(std::move(other.begun_)) {
    other.notBegun_.clear();
    other.notBegunByFd_.clear();
    other.begun_.clear();
}

IdleConnections& IdleConnections::operator=(IdleConnections&& other) noexcept {
    if (this != &other) {
        closeAll();
        bound_ = other.bound_;
        epoll_ = std::exchange(other.epoll_, -1);
        arrivals_ = other.arrivals_;
        notBegun_ = std::move(other.notBegun_);
        notBegunByFd_ = std::move(other.notBegunByFd_);
        begun_ = std::move(other.begun_);
        other.notBegun_.clear();
        other.notBegunByFd_.clear();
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
        takeNewConnections(listenerFd);
        noteBegun(0);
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
    takeNewConnections(listenerFd);
    noteBegun(0);
    closeExpired(Clock::now(), idleTimeout);
}

Clock::time_point IdleConnections::nextExpiry(Clock::duration idleTimeout) const {
    return notBegun_.empty() ? Clock::time_point::max() : notBegun_.front().since + idleTimeout;
}

void IdleConnections::takeNewConnections(int listenerFd) {
    for (;;) {
        const int fd = ::accept4(listenerFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            admit(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // none left
    }
}

void IdleConnections::admit(int fd) {
    if (waitingCount() >= bound_) {
        if (notBegun_.empty()) {
            ::close(fd);
            return;
        }
        notBegunByFd_.erase(notBegun_.front().fd);
        ::close(notBegun_.front().fd);
        notBegun_.pop_front();
    }
    if (epoll_ < 0) epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    // Once: what matters is when the request began, not what comes after.
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    event.data.fd = fd;
    if (epoll_ < 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
        ::close(fd);
        return;
    }
    notBegun_.push_back(Waiting{fd, Clock::now(), arrivals_++});
    notBegunByFd_.emplace(fd, std::prev(notBegun_.end()));
}

void IdleConnections::noteBegun(int milliseconds) {
    if (epoll_ < 0 || notBegun_.empty()) return;
    epoll_event events[mostNotedAtOnce];
    const int count = ::epoll_wait(epoll_, events, mostNotedAtOnce, milliseconds);
    // Those seen in the same look began together: the oldest goes first.
    std::vector<Waiting> seen;
    for (int k = 0; k < count; ++k) {
        auto found = notBegunByFd_.find(events[k].data.fd);
        if (found == notBegunByFd_.end()) continue;
        seen.push_back(*found->second);
        notBegun_.erase(found->second);
        notBegunByFd_.erase(found);
    }
    std::sort(seen.begin(), seen.end(), [](const Waiting& a, const Waiting& b) { return a.arrival < b.arrival; });
    for (const Waiting& connection : seen) begun_.push_back(connection.fd);
}

int IdleConnections::takeEarliestBegun() {
    if (begun_.empty()) return -1;
    const int fd = begun_.front();
    begun_.pop_front();
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    return fd;
}

void IdleConnections::closeExpired(Clock::time_point now, Clock::duration idleTimeout) {
    while (!notBegun_.empty() && notBegun_.front().since + idleTimeout <= now) {
        notBegunByFd_.erase(notBegun_.front().fd);
        ::close(notBegun_.front().fd);
        notBegun_.pop_front();
    }
}

void IdleConnections::closeAll() {
    for (const Waiting& connection : notBegun_) ::close(connection.fd);
    for (int fd : begun_) ::close(fd);
    notBegun_.clear();
    notBegunByFd_.clear();
    begun_.clear();
    if (epoll_ >= 0) ::close(epoll_);
    epoll_ = -1;
}
