#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "fundor/FundorLimits.h"

// The connections of one listener that wait to be the client. Browsers open
// connections ahead of need and send nothing on them for seconds; a server
// of one client at a time that took such a connection as its client would
// be deaf to everyone else meanwhile. So they wait aside while the listener
// stays open, and the connection whose request began first is the client.
// A listener that keeps listening while its server serves (see
// KeptListeners.h) gathers here, meanwhile, the connections that come, and
// they are served in the order their requests began.
//
// A connection whose request has begun waits until it is served; one that
// has sent nothing is closed after the idle timeout. Beyond the bound, a new
// connection takes the place of the oldest that has sent nothing, or, when
// every one waiting has begun its request, is closed at once: its client
// fails at once instead of waiting on a full backlog. The connections are
// watched through one epoll set, so taking the next client costs the same
// however many wait.
//
// They belong to the listener and move with it into the kept listeners and
// back, so they outlive the listener's close between two clients. Used by
// one thread at a time; every connection still waiting is closed with the
// object.
class IdleConnections {
public:
    using Clock = std::chrono::steady_clock;
    explicit IdleConnections(std::size_t bound = mostWaitingAside);
    IdleConnections(IdleConnections&& other) noexcept;
    IdleConnections& operator=(IdleConnections&& other) noexcept;
    IdleConnections(const IdleConnections&) = delete;
    IdleConnections& operator=(const IdleConnections&) = delete;
    ~IdleConnections();

    // Waits until `until` for a connection, of those waiting and of those
    // that the listener (non-blocking) holds meanwhile, that sends a byte or
    // ends its side, and gives up its descriptor: the one whose request was
    // seen to begin first, the oldest connection among those seen at once.
    // -1 when none did, or when stopped() holds after the wait was woken.
    int takeFirstRequest(int listenerFd, Clock::time_point until, Clock::duration idleTimeout,
                         const std::function<bool()>& stopped);

    // While nobody accepts on the listener, which still listens: takes the
    // connections that came, notes the requests that began, and closes what
    // waited too long, by the rules above. Waits for nothing.
    void gatherWhileServing(int listenerFd, Clock::duration idleTimeout);
    // A descriptor that is readable while a connection waiting here has
    // begun a request that gatherWhileServing has not noted yet; -1 while
    // none waits. For the poll of whoever calls gatherWhileServing.
    int watchedDescriptor() const { return epoll_; }
    // Whether any connection waits here.
    bool hasWaiting() const { return waitingCount() > 0; }
    // When the oldest connection that has sent nothing will have waited
    // idleTimeout; max() when none waits so.
    Clock::time_point nextExpiry(Clock::duration idleTimeout) const;

private:
    struct Waiting {
        int fd;
        Clock::time_point since;
    };

    // Connections whose requests one look saw begun, with their arrivals.
    using Seen = std::vector<std::pair<std::uint64_t, int>>;
    // Takes new connections and notes the requests that began, without a wait.
    void look(int listenerFd);
    // Accepts every connection the listener holds, by the rules of the bound.
    void takeNewConnections(int listenerFd, Seen& seen);
    void admit(int fd, Seen& seen);
    void noteBegun(Seen& seen);
    int takeEarliestBegun();
    void closeExpired(Clock::time_point now, Clock::duration idleTimeout);
    void closeOldestNotBegun();
    // The watch is closed while nothing needs it, so that a listener whose
    // connections all began at once holds nothing more than they.
    void closeWatchIfUnused();
    void closeAll();
    std::size_t waitingCount() const { return notBegun_.size() + begun_.size(); }

    std::size_t bound_;
    int epoll_ = -1;
    // Counts up in the order the connections were accepted.
    std::uint64_t arrivals_ = 0;
    // By arrival, so oldest first; the watch knows each by its arrival.
    std::map<std::uint64_t, Waiting> notBegun_;
    std::deque<int> begun_;  // in the order their requests began
};
