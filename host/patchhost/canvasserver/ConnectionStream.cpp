/*
 * Hands one HTTP request to the library through a 4096-byte buffer and works out from the head, as
 * it arrives, where that request ends. A read takes buffered bytes first; when there are none, it
 * waits in short slices, receives once and passes the bytes to the head search, which sets the
 * limit that later reads stop at. The same progress decides when the connection stops counting as
 * arriving, at the latest in the destructor. Writes share only the socket and go out unbuffered.
 */
#include "canvasserver/ConnectionStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Waits up to the timeout for the socket to be ready for the events.
bool readyFor(socket_t socket, short events, std::chrono::milliseconds timeout) {
    // A signal restarts the wait with the full timeout. A socket in error also wakes poll and so
    // counts as ready: the recv or send that follows reports the failure.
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
    // MSG_PEEK leaves the byte in the socket for a later read, and MSG_DONTWAIT keeps a silent
    // peer from blocking the check. A result of 0 means that the peer has closed its side.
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

ConnectionStream::ConnectionStream(socket_t socket, std::chrono::milliseconds writeTimeout,
                                   std::function<bool()> stopping, ArrivingConnections& arriving)
    : socket_(socket),
      writeTimeout_(writeTimeout),
      stopping_(std::move(stopping)),
      arriving_(arriving),
      start_(RequestPace::Clock::now()),
      lastByte_(start_) {
    // If the peer's address cannot be had, ip stays empty and the connection is counted under
    // that.
    std::string ip;
    int port = 0;
    get_remote_ip_and_port(ip, port);
    arriving_.arrive(socket_, ip);
}

ConnectionStream::~ConnectionStream() { arrived(); }

void ConnectionStream::arrived() {
    // Both a completed read and the destructor come here; counted_ lets only the first take the
    // socket off the count.
    if (counted_) arriving_.arrived(socket_);
    counted_ = false;
}

bool ConnectionStream::waitForBytes() const {
    while (!stopping_()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            RequestPace::nextByteDue(start_, lastByte_, received_) - RequestPace::Clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{socket_, POLLIN, 0};
        // With 250 ms left the waits are about 100, 100 and 50 ms, so stopping_ is asked between
        // them. A wait that merely runs out goes round again.
        int woken = ::poll(&ready, 1, static_cast<int>(std::min(left, stopCheckInterval).count()));
        if (woken > 0) return true;
        if (woken < 0 && errno != EINTR) return false;
    }
    return false;
}

void ConnectionStream::received(const char* bytes, size_t size) {
    received_ += size;
    lastByte_ = RequestPace::Clock::now();
    if (headWhole_) return;
    // Only the new bytes and the three before them can end the head: a head
    // that comes a byte at a time is not searched again and again.
    const size_t searchFrom = head_.size() < 3 ? 0 : head_.size() - 3;
    // Keeps at most mostHeadBytes + 1 bytes: the one extra shows that the head is too long,
    // without storing the rest.
    head_.append(bytes, std::min(size, mostHeadBytes + 1 - head_.size()));
    headWhole_ = head_.find("\r\n\r\n", searchFrom) != std::string::npos;
    if (headWhole_)
        requestEnd_ = requestLength(head_);
    else if (head_.size() > mostHeadBytes)
        requestEnd_ = mostHeadBytes;
}

bool ConnectionStream::is_readable() const {
    // Buffered bytes are asked about first, since poll sees only what is still in the socket.
    return bufferStart_ < bufferEnd_ || (consumed_ < requestEnd_ && waitForBytes());
}

bool ConnectionStream::is_writable() const {
    return readyFor(socket_, POLLOUT, writeTimeout_) && peerIsThere(socket_);
}

ssize_t ConnectionStream::read(char* bytes, size_t size) {
    if (consumed_ >= requestEnd_) return 0;
    if (bufferStart_ == bufferEnd_) {
        if (!waitForBytes()) return -1;
        ssize_t got;
        do {
            got = ::recv(socket_, buffer_, sizeof buffer_, 0);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) return got;
        bufferStart_ = 0;
        bufferEnd_ = static_cast<size_t>(got);
        received(buffer_, bufferEnd_);
    }
    // The smallest of three bounds: with 500 bytes buffered, 300 left of the request and room for
    // 1000, 300 are copied and the next read returns 0.
    size_t taken = std::min({size, bufferEnd_ - bufferStart_, requestEnd_ - consumed_});
    std::memcpy(bytes, buffer_ + bufferStart_, taken);
    bufferStart_ += taken;
    consumed_ += taken;
    if (requestRead()) arrived();
    return static_cast<ssize_t>(taken);
}

ssize_t ConnectionStream::write(const char* bytes, size_t size) {
    if (!readyFor(socket_, POLLOUT, writeTimeout_)) return -1;
    ssize_t sent;
    do {
        // MSG_NOSIGNAL turns a write to a closed connection into an error, where SIGPIPE would by
        // default end the process. Fewer bytes than asked may be sent, and the count is returned
        // as it is.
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
