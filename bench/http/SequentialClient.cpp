/*
 * Measures a server with one blocking connection at a time. The run loop times each request from
 * just before the connect until the reply has ended, passing one deadline through connecting and
 * exchanging so that both draw on the same ten seconds. Connecting adds its refusals straight to
 * the run's result, while a failed exchange is counted by the loop. The optional idle connection
 * is checked before a request's clock starts, so it costs the run's total time but no single
 * request.
 */
#include "SequentialClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// A request that takes longer than this counts as failed.
constexpr auto requestLimit = std::chrono::seconds(10);

// Connects, trying again at once on a refusal; the descriptor, or -1.
int connectTo(int port, long& refused, Clock::time_point giveUp) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    while (Clock::now() < giveUp) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            return fd;
        }
        // Saved first, because close may overwrite errno. Each try needs a fresh socket, since one
        // whose connect failed cannot be relied on for another.
        const int error = errno;
        ::close(fd);
        if (error != ECONNREFUSED) return -1;
        ++refused;
    }
    return -1;
}

// Sends the request and reads the reply to the server's end of stream; false
// when no byte came.
bool exchange(int fd, const std::string& request, Clock::time_point giveUp) {
    // MSG_NOSIGNAL turns a write to a connection the server has closed into an error instead of a
    // fatal SIGPIPE.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
        return false;
    char buffer[16384];
    size_t total = 0;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now()).count();
        pollfd waiting{fd, POLLIN, 0};
        // Stopping at zero also keeps a negative timeout from poll, which would wait forever.
        if (left <= 0 || ::poll(&waiting, 1, static_cast<int>(left)) <= 0) return false;
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        // An end of stream is a reply only after at least one byte; a reset is a failure even
        // then.
        if (got <= 0) return total > 0 && got == 0;
        total += static_cast<size_t>(got);
    }
}

// The connection on which nothing is sent, opened again once the server has
// closed it; outside the time of any request.
class IdleConnection {
public:
    explicit IdleConnection(int port) : port_(port) {}
    ~IdleConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    IdleConnection(const IdleConnection&) = delete;
    IdleConnection& operator=(const IdleConnection&) = delete;

    void keepOpen() {
        pollfd ended{fd_, POLLIN, 0};
        // No event means still open. The descriptor is tested first because poll ignores a
        // negative one and would also return 0.
        if (fd_ >= 0 && ::poll(&ended, 1, 0) == 0) return;
        if (fd_ >= 0) ::close(fd_);
        // Refusals met here stay out of the run's count.
        long refused = 0;
        fd_ = connectTo(port_, refused, Clock::now() + requestLimit);
    }

private:
    int port_;
    int fd_ = -1;
};

}  // namespace

SequentialRun runSequentialClient(int port, const std::string& request, int requests, bool idleConnection) {
    SequentialRun run;
    run.microseconds.reserve(static_cast<size_t>(requests));
    IdleConnection idle(port);
    const Clock::time_point began = Clock::now();
    for (int n = 0; n < requests; ++n) {
        if (idleConnection) idle.keepOpen();
        const Clock::time_point start = Clock::now();
        const Clock::time_point giveUp = start + requestLimit;
        int fd = connectTo(port, run.refused, giveUp);
        const bool answered = fd >= 0 && exchange(fd, request, giveUp);
        if (fd >= 0) ::close(fd);
        if (!answered) ++run.failed;
        // Failed requests are timed too, so there is one entry for each request.
        run.microseconds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - began).count();
    return run;
}
