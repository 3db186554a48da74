// The listener: its bind, listen and accept, and the observer of its results.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "fundor/JListenerObserver.h"
#include "fundor/JSocket.h"
#include "fundor/JSocketDescriptor.h"
#include "fundor/JSocketSettings.h"

namespace {

using Clock = JSocketDescriptor::Clock;

// How long accept() waits for a client before it gives false.
constexpr auto acceptWait = std::chrono::milliseconds(100);
// How often, and at what pause, a listen is tried while the port is in use.
constexpr int listenTries = 5;
constexpr auto listenTryPause = std::chrono::microseconds(200);

Clock::duration seconds(double count) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(count));
}

timeval toTimeval(double seconds) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(seconds);
    tv.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(tv.tv_sec)) * 1e6);
    return tv;
}

// The socket address of the host's bind address and a port; false when the
// address is not a numeric IPv4 or IPv6 address.
bool bindAddress(unsigned short port, sockaddr_storage& address, socklen_t& length) {
    const std::string& host = socketSettings().bindAddress;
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

void allowAddressReuse(int fd) {
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

// A new socket bound to the host's bind address and the port, or -1 with
// the reason in errno.
int socketBoundTo(unsigned short port) {
    sockaddr_storage address;
    socklen_t length = 0;
    if (!bindAddress(port, address, length)) {
        errno = EINVAL;
        return -1;
    }
    int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    allowAddressReuse(fd);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

unsigned short boundPort(int fd) {
    sockaddr_storage address;
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

// As socketBoundTo, but port 0 too is bound by number, to the port that a
// first socket got from the system and holds meanwhile: a socket that the
// system bound to a port of its choice does not keep other binds off the
// port once it stops listening, even when it allows no reuse.
int boundSocket(unsigned short port) {
    if (port != 0) return socketBoundTo(port);
    const int picker = socketBoundTo(0);
    if (picker < 0) return -1;
    const int fd = socketBoundTo(boundPort(picker));
    const int error = errno;
    ::close(picker);
    errno = error;
    return fd;
}

// Listens, trying again for a moment when the port is in use: a connection
// that came as the listener stopped, and took its "no reuse" with it, may
// still be torn down by the kernel on another processor; a moment later the
// port is free. Another program's listener fails every try.
bool listenOn(int fd, int queueLength) {
    for (int tries = 1;; ++tries) {
        if (::listen(fd, queueLength) == 0) return true;
        if (errno != EADDRINUSE || tries == listenTries) return false;
        std::this_thread::sleep_for(listenTryPause);
    }
}

// What every connection that the listener accepts inherits from it: the
// send timeout, and a cork, which holds back a segment that is not full
// until the connection is closed (or for at most 200 ms, the kernel's
// ceiling). Set once on the listener, they cost nothing per connection.
void setClientOptions(int listenerFd) {
    timeval sendTimeout = toTimeval(socketSettings().clientTimeoutSeconds);
    ::setsockopt(listenerFd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
    int on = 1;
    ::setsockopt(listenerFd, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
}

// How many connections may wait on a listener of the host's.
std::size_t mostWaiting() {
    return socketSettings().whileServing == WhileServing::wait ? mostWaitingWhileServing : mostWaitingAside;
}

// The listener that owner kept on the port, or a new one bound to it; null,
// with the reason in errno, when the port cannot be bound. A listener is
// kept under the port it got, so one made on port 0 is taken again by
// number.
std::shared_ptr<JSocketDescriptor> boundListener(unsigned short port, const void* owner) {
    ListenerAddress address(socketSettings().bindAddress, port);
    if (std::optional<KeptListener> kept = takeKeptListener(address, owner))
        return std::make_shared<JSocketDescriptor>(kept->fd, std::move(address), std::move(kept->idle),
                                                   kept->listening);
    const int fd = boundSocket(port);
    if (fd < 0) return nullptr;
    setClientOptions(fd);
    address.second = boundPort(fd);
    return std::make_shared<JSocketDescriptor>(fd, std::move(address), IdleConnections(mostWaiting()), false);
}

// The connection given as the client: blocking, with the listener's options
// and its request deadline from now.
std::shared_ptr<JSocketDescriptor> clientConnection(int fd) {
    const JSocketSettings& s = socketSettings();
    auto connection =
        std::make_shared<JSocketDescriptor>(fd, Clock::now() + seconds(s.requestTimeoutSeconds));
    JSocketDescriptor::remember(connection);
    return connection;
}

// A server that waits while serving lets a burst of connections queue: a
// backlog of one would drop the third connect of a burst, which the client
// sends again only a second later. As many as may wait.
int queueLength(int backlog) {
    if (socketSettings().whileServing == WhileServing::refuse) return backlog;
    return std::max(backlog, static_cast<int>(mostWaiting()));
}

std::mutex& listenerObserverMutex() {
    static std::mutex mutex;
    return mutex;
}

JListenerObserver& listenerObserver() {
    static JListenerObserver observer;
    return observer;
}

void reportListener(unsigned short port, int error) {
    std::lock_guard<std::mutex> lock(listenerObserverMutex());
    if (listenerObserver()) listenerObserver()(JListenerResult{socketSettings().bindAddress, port, error});
}

}  // namespace

JServerSocket::JServerSocket(JServerSocket&& other) noexcept
    : JSocket(std::move(other)), askedPort_(other.askedPort_.exchange(-1)) {}

JServerSocket& JServerSocket::operator=(JServerSocket&& other) noexcept {
    if (this != &other) {
        JSocket::operator=(std::move(other));
        askedPort_ = other.askedPort_.exchange(-1);
    }
    return *this;
}

JServerSocket& JServerSocket::operator=(const JServerSocket& other) {
    if (this != &other) {
        JSocket::operator=(other);
        askedPort_ = -1;
    }
    return *this;
}

JServerSocket::~JServerSocket() {
    close();
    releaseKeptListeners(static_cast<const JSocket*>(this));
}

void JServerSocket::close() {
    askedPort_ = -1;
    JSocket::close();
}

void setListenerObserver(JListenerObserver observer) {
    std::lock_guard<std::mutex> lock(listenerObserverMutex());
    listenerObserver() = std::move(observer);
}

bool JServerSocket::listen(int backlog) {
    auto d = descriptor();
    if (!d) {
        const int asked = askedPort_;
        if (asked < 0) return false;
        d = boundListener(static_cast<unsigned short>(asked), static_cast<const JSocket*>(this));
        if (!d) {
            const int error = errno;
            reportListener(static_cast<unsigned short>(asked), error);
            errno = error;
            return false;
        }
        adopt(d);
        // Closed while it was bound: the close found no descriptor yet.
        if (askedPort_ < 0) JSocket::close();
    }
    if (d->closed) return false;
    bool listening = d->listensAlready;
    if (!listening) {
        // Listening again conflicts with the port's connections in TIME_WAIT
        // unless the socket allows reuse; a listening socket conflicts with
        // every other bind whatever it allows.
        allowAddressReuse(d->fd);
        listening = listenOn(d->fd, queueLength(backlog));
    }
    const int error = listening ? 0 : errno;
    reportListener(d->address.second, error);
    errno = error;
    return listening;
}

bool JServerSocket::accept(JSocket& client) {
    auto d = descriptor();
    if (!d || d->closed) return false;
    std::lock_guard<std::mutex> lock(d->acceptMutex);
    const int fd = d->idle.takeFirstRequest(d->fd, Clock::now() + acceptWait,
                                            seconds(socketSettings().clientTimeoutSeconds),
                                            [&d] { return d->closed.load(); });
    if (fd < 0) return false;
    auto connection = clientConnection(fd);
    d->lastClient = connection;
    client.adopt(std::move(connection));
    return true;
}

unsigned short JServerSocket::localPort() const {
    auto d = descriptor();
    return d ? d->address.second : 0;
}
