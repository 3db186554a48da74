#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "fundor/IdleConnections.h"
#include "fundor/KeptListeners.h"

// One open descriptor, shared by a socket and the streams built on it (see
// JSocket.h): a connection, or a listener with the connections that wait
// aside on it.
class JSocketDescriptor {
public:
    using Clock = std::chrono::steady_clock;

    // A connection, with the deadline of its request.
    JSocketDescriptor(int fd, Clock::time_point deadline);
    // A bound listener on the port that address names (the one the system
    // picked, for port 0), listening already or not; kept for the socket
    // that closes it, once the last holder lets go.
    JSocketDescriptor(int fd, ListenerAddress address, IdleConnections idle, bool listening);
    ~JSocketDescriptor();
    JSocketDescriptor(const JSocketDescriptor&) = delete;
    JSocketDescriptor& operator=(const JSocketDescriptor&) = delete;

    // The first call shuts the socket down, which wakes every thread blocked
    // on it, and makes closer the owner of a listener that is kept; the
    // number stays valid until the last holder lets go. A listener stops
    // listening, unless the host's sockets wait while serving: then it
    // listens on while it is kept, so nobody is refused.
    void shutDown(const void* closer);

    // Connections are registered by number, so that recv() on a bare
    // handle finds its request deadline.
    static void remember(const std::shared_ptr<JSocketDescriptor>& descriptor);
    static std::shared_ptr<JSocketDescriptor> find(int fd);

    const int fd;
    const bool connection;
    const Clock::time_point deadline;
    const ListenerAddress address;
    // A listener taken back from the kept ones while it still listens.
    const bool listensAlready = false;
    std::atomic<bool> closed{false};

    // A listener's: held by the thread that accepts, for the whole wait.
    std::mutex acceptMutex;
    IdleConnections idle;
    std::weak_ptr<JSocketDescriptor> lastClient;

private:
    void stopListening();
    void drain();

    std::atomic<const void*> owner_{nullptr};
    std::atomic<bool> listensWhileKept_{false};
};
