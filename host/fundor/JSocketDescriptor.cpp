#include "fundor/JSocketDescriptor.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <utility>

#include "fundor/FundorLimits.h"
#include "fundor/JSocket.h"
#include "fundor/JSocketSettings.h"

namespace {

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<int, std::weak_ptr<JSocketDescriptor>>& registry() {
    static std::map<int, std::weak_ptr<JSocketDescriptor>> byNumber;
    return byNumber;
}

}  // namespace

JSocketDescriptor::JSocketDescriptor(int fd, Clock::time_point deadline)
    : fd(fd), connection(true), deadline(deadline) {}

JSocketDescriptor::JSocketDescriptor(int fd, ListenerAddress address, IdleConnections idle, bool listening)
    : fd(fd),
      connection(false),
      deadline(Clock::time_point::max()),
      address(std::move(address)),
      listensAlready(listening),
      idle(std::move(idle)) {}

JSocketDescriptor::~JSocketDescriptor() {
    if (connection) {
        {
            std::lock_guard<std::mutex> lock(registryMutex());
            registry().erase(fd);
        }
        drain();
        ::close(fd);
        return;
    }
    // Stopped before it is kept, also one that listened after its close.
    const bool listening = listensWhileKept_.load();
    if (!listening) stopListening();
    const void* owner = owner_.load();
    if (!owner) {
        ::close(fd);
        return;
    }
    auto servesClient = [client = lastClient] {
        auto served = client.lock();
        return served && !served->closed;
    };
    const auto idleTimeout = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(socketSettings().clientTimeoutSeconds));
    keepListener(address, owner, KeptListener{fd, std::move(idle), servesClient, listening, idleTimeout});
}

void JSocketDescriptor::shutDown(const void* closer) {
    if (closed.exchange(true)) return;
    owner_ = closer;
    if (connection) {
        drain();
        ::shutdown(fd, SHUT_RDWR);
    } else if (socketSettings().whileServing == WhileServing::wait) {
        listensWhileKept_ = true;
    } else {
        stopListening();
    }
}

void JSocketDescriptor::remember(const std::shared_ptr<JSocketDescriptor>& descriptor) {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry()[descriptor->fd] = descriptor;
}

std::shared_ptr<JSocketDescriptor> JSocketDescriptor::find(int fd) {
    std::lock_guard<std::mutex> lock(registryMutex());
    auto found = registry().find(fd);
    return found == registry().end() ? nullptr : found->second.lock();
}

void JSocketDescriptor::stopListening() {
    // A bind with SO_REUSEADDR conflicts with a socket that does not listen
    // only when that socket allows no reuse: without this, another program
    // could take the port while the listener is kept.
    // A shutdown stops a listener and lets it listen again later, but on a
    // socket that does not listen it would be inherited by every connection
    // that the socket accepts once it listens again.
    int listening = 0;
    socklen_t length = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening)
        ::shutdown(fd, SHUT_RDWR);
    // Only once it has stopped: a connection that arrives while a listener
    // listens without reuse inherits that, and the next listen on the port
    // then fails for as long as that connection is open.
    int off = 0;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &off, sizeof off);
}

// Takes what the peer sent and nobody read, without waiting: closing a
// socket with unread input would answer the peer with a reset.
void JSocketDescriptor::drain() {
    char buffer[16384];
    size_t taken = 0;
    while (taken < mostDrainedBytes) {
        ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got <= 0) break;
        taken += static_cast<size_t>(got);
    }
}
