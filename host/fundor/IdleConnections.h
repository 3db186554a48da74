#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>

// The connections of one listener that have sent nothing yet. Browsers open
// connections ahead of need and send nothing on them for seconds; a server
// of one client at a time that took such a connection as its client would
// be deaf to everyone else meanwhile. So they wait aside while the listener
// stays open, and the first connection whose request begins is the client.
//
// They belong to the listener and move with it into the kept listeners and
// back, so they outlive the listener's close between two clients. Used by
// one thread at a time; every connection still waiting is closed with the
// object.
class IdleConnections {
public:
    using Clock = std::chrono::steady_clock;
    // How many may wait at once: a browser keeps up to six to one server,
    // and a few browsers may have a page of it open.
    static constexpr std::size_t maxWaiting = 16;

    IdleConnections() = default;
    IdleConnections(IdleConnections&& other) noexcept;
    IdleConnections& operator=(IdleConnections&& other) noexcept;
    IdleConnections(const IdleConnections&) = delete;
    IdleConnections& operator=(const IdleConnections&) = delete;
    ~IdleConnections();

    // Waits until `until` for the first connection, of those waiting and of
    // those that the listener (non-blocking) takes meanwhile, that sends a
    // byte or ends its side, and gives up its descriptor; -1 when none did,
    // or when stopped() holds after the wait was woken. A connection waiting
    // longer than idleTimeout is closed, and so is the oldest one when a new
    // one comes beyond the bound.
    int takeFirstRequest(int listenerFd, Clock::time_point until, Clock::duration idleTimeout,
                         const std::function<bool()>& stopped);

private:
    struct Waiting {
        int fd;
        Clock::time_point since;
    };

    void takeNewConnections(int listenerFd);
    void closeExpired(Clock::time_point now, Clock::duration idleTimeout);
    void closeAll();

    std::deque<Waiting> waiting_;  // oldest first
};
