#include "fundor/JSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <utility>

#include "fundor/KeptListeners.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long accept() waits for a client before it gives false.
constexpr int acceptWaitMilliseconds = 100;
// What close() takes of unread input before it shuts a connection down.
constexpr size_t drainLimitBytes = 1 << 20;

}  // namespace

class JSocketDescriptor {
public:
    // A connection, which has a deadline for its request.
    JSocketDescriptor(int fd, Clock::time_point deadline) : fd(fd), connection(true), deadline(deadline) {}
    // A listener on a port asked for by number, which is kept bound for the
    // next listener on that port once it is closed.
    JSocketDescriptor(int fd, ListenerAddress address)
        : fd(fd), connection(false), deadline(Clock::time_point::max()), address_(std::move(address)) {}

    ~JSocketDescriptor() {
        forget(fd);
        if (connection) drain();
        if (address_.second == 0) {
            ::close(fd);
            return;
        }
        // Stopped before it is kept, also one that listened after its close.
        stopListening();
        keepListener(fd, address_);
    }

    // The first call shuts the socket down, which wakes every thread blocked
    // on it; the number stays valid until the last holder lets go.
    void shutDown() {
        if (closed.exchange(true)) return;
        if (connection) {
            drain();
            ::shutdown(fd, SHUT_RDWR);
        } else {
            stopListening();
        }
    }

    // Connections are registered by number, so that recv() on a bare
    // handle finds its request deadline.
    static void remember(const std::shared_ptr<JSocketDescriptor>& descriptor) {
        std::lock_guard<std::mutex> lock(registryMutex());
        registry()[descriptor->fd] = descriptor;
    }
    static std::shared_ptr<JSocketDescriptor> find(int fd) {
        std::lock_guard<std::mutex> lock(registryMutex());
        auto found = registry().find(fd);
        return found == registry().end() ? nullptr : found->second.lock();
    }

    const int fd;
    const bool connection;
    const Clock::time_point deadline;
    std::atomic<bool> closed{false};

private:
    // A shutdown stops a listener and lets it listen again later, but on a
    // socket that does not listen it would be inherited by every connection
    // that the socket accepts once it listens again.
    void stopListening() {
        int listening = 0;
        socklen_t length = sizeof listening;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening)
            ::shutdown(fd, SHUT_RDWR);
    }

    // Takes what the peer sent and nobody read, without waiting: closing a
    // socket with unread input would answer the peer with a reset.
    void drain() {
        char buffer[16384];
        size_t taken = 0;
        while (taken < drainLimitBytes) {
            ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got <= 0) break;
            taken += static_cast<size_t>(got);
        }
    }

    const ListenerAddress address_;

    static void forget(int fd) {
        std::lock_guard<std::mutex> lock(registryMutex());
        registry().erase(fd);
    }
    static std::mutex& registryMutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::map<int, std::weak_ptr<JSocketDescriptor>>& registry() {
        static std::map<int, std::weak_ptr<JSocketDescriptor>> byNumber;
        return byNumber;
    }
};

namespace {

timeval toTimeval(double seconds) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(seconds);
    tv.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(tv.tv_sec)) * 1e6);
    return tv;
}

// The socket address of the host's bind address and a port; false when the
// address is not a numeric IPv4 or IPv6 address.
bool bindAddress(unsigned short port, sockaddr_storage& address, socklen_t& length) {
    const std::string& host = JSocket::settings().bindAddress;
    std::memset(&address, 0, sizeof address);
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        length = sizeof *v4;
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        length = sizeof *v6;
        return true;
    }
    return false;
}

// A new socket bound to the host's bind address and the port, or -1 with
// the reason in errno.
int boundSocket(unsigned short port) {
    sockaddr_storage address;
    socklen_t length = 0;
    if (!bindAddress(port, address, length)) {
        errno = EINVAL;
        return -1;
    }
    int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

std::mutex& listenerObserverMutex() {
    static std::mutex mutex;
    return mutex;
}

JServerSocket::ListenerObserver& listenerObserver() {
    static JServerSocket::ListenerObserver observer;
    return observer;
}

void reportListener(unsigned short port, int error) {
    std::lock_guard<std::mutex> lock(listenerObserverMutex());
    if (listenerObserver()) listenerObserver()(JListenerResult{JSocket::settings().bindAddress, port, error});
}

}  // namespace

JSocketSettings& JSocket::settings() {
    static JSocketSettings instance;
    return instance;
}

JSocket::JSocket(const JSocket&) : JObject() {}

JSocket& JSocket::operator=(const JSocket& other) {
    if (this != &other) adopt(nullptr);
    return *this;
}

JSocket::JSocket(JSocket&& other) noexcept : JObject() { *this = std::move(other); }

JSocket& JSocket::operator=(JSocket&& other) noexcept {
    if (this != &other) {
        std::shared_ptr<JSocketDescriptor> taken;
        {
            std::lock_guard<std::mutex> lock(other.mutex_);
            taken = std::move(other.descriptor_);
        }
        adopt(std::move(taken));
    }
    return *this;
}

JSocket::~JSocket() { close(); }

void JSocket::close() { adopt(nullptr); }

int JSocket::handleOf(const JSocketDescriptor& descriptor) { return descriptor.fd; }

bool JSocket::isOpen() const { return descriptor() != nullptr; }

int JSocket::handle() const {
    auto d = descriptor();
    return d ? d->fd : -1;
}

std::shared_ptr<JSocketDescriptor> JSocket::descriptor() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return descriptor_;
}

void JSocket::adopt(std::shared_ptr<JSocketDescriptor> descriptor) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        descriptor_.swap(descriptor);
    }
    // What was held before is shut down outside the lock: a socket that is
    // replaced or closed never stays open behind a stream that holds it.
    if (descriptor) descriptor->shutDown();
}

int JSocket::recv(int handle, char* buffer, int length, int flags) {
    auto descriptor = JSocketDescriptor::find(handle);
    const auto clientTimeout = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(settings().clientTimeoutSeconds));
    const Clock::time_point deadline =
        std::min(Clock::now() + clientTimeout, descriptor ? descriptor->deadline : Clock::time_point::max());
    for (;;) {
        if (descriptor && descriptor->closed) return SOCKET_ERROR;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            errno = ETIMEDOUT;
            return SOCKET_ERROR;
        }
        pollfd waiting{handle, POLLIN, 0};
        int ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left, 1000 * 1000)));
        if (ready < 0 && errno != EINTR) return SOCKET_ERROR;
        if (ready <= 0) continue;
        if (descriptor && descriptor->closed) return SOCKET_ERROR;
        ssize_t got = ::recv(handle, buffer, static_cast<size_t>(std::max(length, 0)), flags);
        if (got < 0 && errno == EINTR) continue;
        return got < 0 ? SOCKET_ERROR : static_cast<int>(got);
    }
}

int JSocket::send(int handle, const char* buffer, int length, int flags) {
    int sent = 0;
    while (sent < length) {
        ssize_t put = ::send(handle, buffer + sent, static_cast<size_t>(length - sent), flags | MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return SOCKET_ERROR;
        sent += static_cast<int>(put);
    }
    return sent;
}

JServerSocket::JServerSocket(unsigned short port) {
    // Port 0 gives a new port each time: nobody asks for its number again.
    ListenerAddress address(settings().bindAddress, port);
    int fd = port == 0 ? -1 : takeKeptListener(address);
    if (fd < 0) fd = boundSocket(port);
    if (fd < 0) {
        reportListener(port, errno);
        return;
    }
    adopt(std::make_shared<JSocketDescriptor>(fd, std::move(address)));
}

JServerSocket& JServerSocket::operator=(const JServerSocket& other) {
    JSocket::operator=(other);
    return *this;
}

void JServerSocket::setListenerObserver(ListenerObserver observer) {
    std::lock_guard<std::mutex> lock(listenerObserverMutex());
    listenerObserver() = std::move(observer);
}

bool JServerSocket::listen(int backlog) {
    auto d = descriptor();
    // A socket that could not bind was reported when it was made.
    if (!d || d->closed) return false;
    const bool listening = ::listen(d->fd, backlog) == 0;
    const int error = listening ? 0 : errno;
    reportListener(localPort(), error);
    return listening;
}

bool JServerSocket::accept(JSocket& client) {
    auto d = descriptor();
    if (!d || d->closed) return false;
    pollfd waiting{d->fd, POLLIN, 0};
    if (::poll(&waiting, 1, acceptWaitMilliseconds) <= 0 || d->closed) return false;
    // The listener does not block, so a client that left between the poll
    // and here costs nothing; the connection itself blocks.
    int fd = ::accept4(d->fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return false;
    const JSocketSettings& s = settings();
    timeval sendTimeout = toTimeval(s.clientTimeoutSeconds);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(s.requestTimeoutSeconds));
    auto connection = std::make_shared<JSocketDescriptor>(fd, deadline);
    JSocketDescriptor::remember(connection);
    client.adopt(std::move(connection));
    return true;
}

unsigned short JServerSocket::localPort() const {
    auto d = descriptor();
    if (!d) return 0;
    sockaddr_storage address;
    socklen_t length = sizeof address;
    if (::getsockname(d->fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}
