/*
 * Keeps a list, in order of arrival, of the sockets whose requests are still coming in, and shuts
 * one down when a bound is passed. Each arrival adds one entry and ends at most one, so both
 * bounds hold again when arrive() returns.
 */
#include "canvasserver/ArrivingConnections.h"

#include <sys/socket.h>

#include <algorithm>

void ArrivingConnections::arrive(int socket, const std::string& peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    arriving_.push_back({socket, peer});
    if (countOf(peer) > mostArrivingOfOnePeer) return endOldestOf(peer);
    if (arriving_.size() <= mostArrivingInAll) return;
    // Of the peers that hold most, the one that has waited longest.
    const Arriving* most = &arriving_.front();
    // A tie keeps the earlier entry: in the order A, B, B, C, C the choice is B.
    for (const Arriving& other : arriving_)
        if (countOf(other.peer) > countOf(most->peer)) most = &other;
    endOldestOf(std::string(most->peer));
}

void ArrivingConnections::arrived(int socket) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto at = std::find_if(arriving_.begin(), arriving_.end(),
                           [socket](const Arriving& arriving) { return arriving.socket == socket; });
    // Nothing is found when endOldestOf already took the entry out.
    if (at != arriving_.end()) arriving_.erase(at);
}

size_t ArrivingConnections::countOf(const std::string& peer) const {
    return static_cast<size_t>(
        std::count_if(arriving_.begin(), arriving_.end(),
                      [&peer](const Arriving& arriving) { return arriving.peer == peer; }));
}

// The peer must have an entry, as the result of the search is used unchecked. The socket is shut
// down but not closed here.
void ArrivingConnections::endOldestOf(const std::string& peer) {
    auto oldest = std::find_if(arriving_.begin(), arriving_.end(),
                               [&peer](const Arriving& arriving) { return arriving.peer == peer; });
    ::shutdown(oldest->socket, SHUT_RDWR);
    arriving_.erase(oldest);
}
