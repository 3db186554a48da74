#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "fundor/IdleConnections.h"

// The bind address and port of a listener.
using ListenerAddress = std::pair<std::string, unsigned short>;

// JSocket's listeners that were closed, kept bound and stopped for a moment. A stopped
// listener refuses connections at once, as no listener would, and the next
// listener on its port takes it and listens again: a fresh bind walks every
// connection in TIME_WAIT on the port, and a server that opens a listener per
// request gathers thousands of them.
//
// A kept listener belongs to the socket object that closed it (its owner):
// only that object takes it again. Its socket allows no address reuse while
// it is kept, so every other bind of the port fails, in this process or
// another, as it would while the listener listened. Its idle connections
// wait with it. Once its owner serves no client it accepted, one that nobody
// takes is closed after a tenth of a second, so the port is soon free.
//
// A listener may also be kept listening: then the connections that come
// while it is kept are taken in as they come, when others wait already or
// from the closer's first look on (a tenth of a second at most), and wait
// with the idle ones for the owner's next accept, by the rules of
// IdleConnections.h, instead of filling the listen backlog.
//
// All are safe from any thread. A thread of its own closes what nobody
// takes and takes in what comes to a listener kept listening, and ends once
// it has had nothing kept for a second; it bears the name
// keptListenerCloserName, by which one tells it among the threads of the
// process (top -H, a debugger, a test that counts threads).
inline constexpr char keptListenerCloserName[] = "kept listeners";

struct KeptListener {
    int fd;
    IdleConnections idle;
    // Whether the client last accepted on it is still open; the listener is
    // kept at least that long.
    std::function<bool()> servesClient;
    // Whether it still listens while it is kept.
    bool listening = false;
    // How long a connection may wait aside unserved, when it listens.
    IdleConnections::Clock::duration idleTimeout{};
};

// Keeps a stopped listener for its owner; one kept before on the same
// address is closed.
void keepListener(const ListenerAddress& address, const void* owner, KeptListener listener);
// The listener that owner keeps for the address, bound and stopped, if any.
std::optional<KeptListener> takeKeptListener(const ListenerAddress& address, const void* owner);
// Closes every listener that owner keeps, with its idle connections.
void releaseKeptListeners(const void* owner);
