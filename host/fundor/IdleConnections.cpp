/*
 * Holds accepted connections that have sent nothing yet, so that a silent client does not block
 * the others. One poll watches the listener and every waiting connection; the first to show an
 * event leaves the queue and its descriptor passes to the caller. The queue is in order of
 * arrival, which lets expiry and eviction work from the front alone. Connections still waiting
 * when a call returns are kept for the next one, and the destructor closes the rest.
 */
#include "fundor/IdleConnections.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

namespace {

// The poll timeout that waits at least until `until`.
int millisecondsUntil(IdleConnections::Clock::time_point until, IdleConnections::Clock::time_point now) {
    if (until <= now) return 0;
    // Rounded up: with 0.3 ms left, rounding down would give 0 and make the caller's loop spin
    // until the time came.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
}

}  // namespace

IdleConnections::IdleConnections(IdleConnections&& other) noexcept : waiting_(std::move(other.waiting_)) {
    // A moved-from container may still hold elements; clearing it ensures that each descriptor has
    // one owner to close it.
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
    std::vector<pollfd> polled;
    for (;;) {
        const Clock::time_point now = Clock::now();
        closeExpired(now, idleTimeout);
        Clock::time_point wakeAt = until;
        // The front expires first, so its deadline is the only one that can shorten the wait.
        if (!waiting_.empty()) wakeAt = std::min(wakeAt, waiting_.front().since + idleTimeout);
        polled.assign(1, pollfd{listenerFd, POLLIN, 0});
        for (const Waiting& connection : waiting_) polled.push_back(pollfd{connection.fd, POLLIN, 0});
        const int ready = ::poll(polled.data(), polled.size(), millisecondsUntil(wakeAt, now));
        // After an interrupted poll the events are still zero as initialised, so the loop simply
        // goes round again.
        if (stopped() || (ready < 0 && errno != EINTR)) return -1;
        // The oldest first, among those whose request began in the same wait.
        for (std::size_t k = 1; k < polled.size(); ++k) {
            if (polled[k].revents == 0) continue;
            // Entry 0 is the listener, hence the shift by one. New connections are accepted only
            // after this scan, which keeps the two lists aligned.
            const int fd = waiting_[k - 1].fd;
            waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(k - 1));
            return fd;
        }
        if (polled[0].revents & POLLIN)
            takeNewConnections(listenerFd);
        else if (polled[0].revents != 0)
            return -1;
        // A wait that began at or after `until` was the last look.
        if (now >= until) return -1;
    }
}

void IdleConnections::takeNewConnections(int listenerFd) {
    for (;;) {
        // Accepts until an error ends the loop, so the listener must be non-blocking; otherwise
        // this would hang once the backlog is empty.
        const int fd = ::accept4(listenerFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // none left
        }
        // When full, the longest-waiting connection makes room for the newcomer.
        if (waiting_.size() >= maxWaiting) {
            ::close(waiting_.front().fd);
            waiting_.pop_front();
        }
        waiting_.push_back(Waiting{fd, Clock::now()});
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
