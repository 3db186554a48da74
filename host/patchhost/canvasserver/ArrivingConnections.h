#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

#include "canvasserver/CanvasLimits.h"

// The connections whose request is still coming in, each holding a thread
// of the canvas's while it comes (at RequestPace, ArrivingRequest.h): at
// most mostArrivingOfOnePeer of one address and mostArrivingInAll in all, so that neither
// one client nor a crowd of them holds the threads that the API and the
// streams of events answer on. A connection that comes beyond a bound ends
// the one that has waited longest, of the address that holds most: a
// request that is slow to come loses its place to one that has just come,
// as a browser's spare connections do. Any thread.
class ArrivingConnections {
public:
    // Counts the connection on the socket, from the peer's address, as
    // coming in; ends another as above (shuts its socket down, which wakes
    // its thread's wait) when that passes a bound.
    void arrive(int socket, const std::string& peer);
    // The connection no longer counts: its request came, or it ends. Before
    // its socket is closed, so that no other connection's socket is shut
    // down in its place.
    void arrived(int socket);

private:
    struct Arriving {
        int socket;
        std::string peer;
    };
    size_t countOf(const std::string& peer) const;
    // The peer's longest waiting connection goes; holding mutex_.
    void endOldestOf(const std::string& peer);

    std::mutex mutex_;
    // In the order they came.
    std::deque<Arriving> arriving_;
};
