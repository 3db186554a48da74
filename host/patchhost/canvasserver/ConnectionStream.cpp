#include "canvasserver/ConnectionStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Waits up to the timeout for the socket to be ready for the events.
bool readyFor(socket_t socket, short events, std::chrono::milliseconds timeout) {
    pollfd ready{socket, events, 0};
    int woken;
    do {
        woken = ::poll(&ready, 1, static_cast<int>(timeout.count()));
    } while (woken < 0 && errno == EINTR);
    return woken > 0;
}

// Whether the peer still has its side open: a closed tab's socket reads
// as ended (or reset) at once, while one that only sends nothing does not.
bool peerIsThere(socket_t socket) {
    char byte;
    ssize_t got = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
}

void addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    } else {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    }
    ip = text;
}

}  // namespace

ConnectionStream::ConnectionStream(socket_t socket, std::chrono::milliseconds readTimeout,
                                   std::chrono::milliseconds writeTimeout, size_t requestLength)
    : socket_(socket), readTimeout_(readTimeout), writeTimeout_(writeTimeout), unread_(requestLength) {}

bool ConnectionStream::is_readable() const {
    return bufferStart_ < bufferEnd_ || readyFor(socket_, POLLIN, readTimeout_);
}

bool ConnectionStream::is_writable() const {
    return readyFor(socket_, POLLOUT, writeTimeout_) && peerIsThere(socket_);
}

ssize_t ConnectionStream::read(char* bytes, size_t size) {
    if (unread_ == 0) return 0;
    if (bufferStart_ == bufferEnd_) {
        if (!readyFor(socket_, POLLIN, readTimeout_)) return -1;
        ssize_t got;
        do {
            got = ::recv(socket_, buffer_, sizeof buffer_, 0);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) return got;
        bufferStart_ = 0;
        bufferEnd_ = static_cast<size_t>(got);
    }
    size_t taken = std::min({size, bufferEnd_ - bufferStart_, unread_});
    unread_ -= taken;
    std::memcpy(bytes, buffer_ + bufferStart_, taken);
    bufferStart_ += taken;
    return static_cast<ssize_t>(taken);
}

ssize_t ConnectionStream::write(const char* bytes, size_t size) {
    if (!readyFor(socket_, POLLOUT, writeTimeout_)) return -1;
    ssize_t sent;
    do {
        sent = ::send(socket_, bytes, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}

socket_t ConnectionStream::socket() const { return socket_; }
