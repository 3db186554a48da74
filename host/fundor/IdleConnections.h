#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

// The connections of one listener that wait to be the client. Browsers open
// connections ahead of need and send nothing on them for seconds; a server
// of one client at a time that took such a connection as its client would
// be deaf to everyone else meanwhile. So they wait aside while the listener
// stays open, and the connection whose request began first is the client.
// A listener that keeps listening while its server serves (see
// KeptListeners.h) gathers here, meanwhile, the connections that come, with
// their requests begun.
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

    // Waits until `until` for a connection, of those waiting and of those
    // that the listener (non-blocking) takes meanwhile, that sends a byte or
    // ends its side, and gives up its descriptor: the one whose request was
    // seen to begin first, the oldest among those seen at once. -1 when none
    // did, or when stopped() holds after the wait was woken. A connection
    // waiting longer than idleTimeout is closed, and so is the oldest one
    // when a new one comes beyond the bound.
    int takeFirstRequest(int listenerFd, Clock::time_point until, Clock::duration idleTimeout,
                         const std::function<bool()>& stopped);

    // While nobody accepts on the listener, which still listens: takes the
    // connections that came, notes the requests that began, and closes what
    // waited too long, by the rules of takeFirstRequest. Waits for nothing.
    void gatherWhileServing(int listenerFd, Clock::duration idleTimeout);
    // Adds what gatherWhileServing would act on when it becomes readable:
    // the listener and the connections whose request has not begun.
    void addWatched(int listenerFd, std::vector<pollfd>& polled) const;
    // When the oldest connection will have waited idleTimeout; max() when
    // none waits.
    Clock::time_point nextExpiry(Clock::duration idleTimeout) const;

private:
    struct Waiting {
        int fd;
        Clock::time_point since;
        Clock::time_point began;  // max() until its first byte or its end is seen
    };

    // Polls the listener and the connections not yet begun, for at most
    // `milliseconds`, and notes the requests that began; false when the poll
    // failed or the listener did.
    bool pollOnce(int listenerFd, int milliseconds, bool& listenerReady);
    int takeEarliestBegun();
    // Accepts up to atMost of the connections the listener holds.
    void takeNewConnections(int listenerFd, std::size_t atMost);
    void closeExpired(Clock::time_point now, Clock::duration idleTimeout);
    void closeAll();

    std::deque<Waiting> waiting_;  // oldest first
    std::vector<pollfd> polled_;   // the last poll's, kept to spare an allocation per wait
};
