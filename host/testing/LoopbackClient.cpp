#include "testing/LoopbackClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

#include "testing/WaitUntil.h"

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

LoopbackClient::LoopbackClient(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return;
    }
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Set only after connect succeeded, so a refused connection leaves -1 and connected() is
    // false.
    fd_ = fd;
}

LoopbackClient LoopbackClient::whenListening(int port, std::chrono::milliseconds timeout) {
    LoopbackClient made;
    waitUntil(
        [&] {
            made = LoopbackClient(port);
            return made.connected();
        },
        timeout);
    return made;
}

LoopbackClient::LoopbackClient(LoopbackClient&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LoopbackClient& LoopbackClient::operator=(LoopbackClient&& other) noexcept {
    // The old descriptor goes to other, whose destructor closes it.
    std::swap(fd_, other.fd_);
    return *this;
}

LoopbackClient::~LoopbackClient() { close(); }

bool LoopbackClient::send(const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        // One call may take only part of the text, so the loop goes on behind it. MSG_NOSIGNAL
        // turns a broken connection into an error here instead of a SIGPIPE that would end the
        // test process.
        ssize_t put = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) return false;
        sent += static_cast<size_t>(put);
    }
    return true;
}

void LoopbackClient::shutdownSending() { ::shutdown(fd_, SHUT_WR); }

LoopbackClient::Received LoopbackClient::receiveAll(std::chrono::milliseconds timeout) {
    Received received;
    const Clock::time_point end = Clock::now() + timeout;
    char buffer[4096];
    for (;;) {
        // Fractions are cut off, so 0.9 ms left counts as 0 and ends the wait. A negative value
        // must not reach poll, which would then wait without limit.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return received;
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(left)) <= 0) continue;
        ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        // recv gives 0 for an orderly end and -1 for an error; every error is reported as a reset.
        if (got <= 0) {
            received.closedByServer = true;
            received.resetByServer = got < 0;
            return received;
        }
        received.text.append(buffer, static_cast<size_t>(got));
    }
}

void LoopbackClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}
