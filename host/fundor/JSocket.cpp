/*
 * Hands a socket's descriptor from holder to holder and moves bytes on bare handles. Each change
 * of holder, be it a move, a copy assignment, a close or the destructor, goes through adopt(),
 * which shuts down what was held before. The static recv() and send() need no socket object:
 * recv() looks the number up among the remembered connections to learn its deadline and whether it
 * was closed.
 */
#include "fundor/JSocket.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include "fundor/JSocketDescriptor.h"
#include "fundor/JSocketSettings.h"

using Clock = JSocketDescriptor::Clock;

JSocketSettings& socketSettings() {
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
            // This lock is released before adopt() takes the other one, so two sockets moved into
            // each other at once cannot deadlock.
            std::lock_guard<std::mutex> lock(other.mutex_);
            taken = std::move(other.descriptor_);
        }
        adopt(std::move(taken));
    }
    return *this;
}

JSocket::~JSocket() { JSocket::close(); }

void JSocket::close() { adopt(nullptr); }

int JSocket::handleOf(const JSocketDescriptor& descriptor) { return descriptor.fd; }

bool JSocket::isOpen() const { return descriptor() != nullptr; }

int JSocket::handle() const {
    auto d = descriptor();
    return d ? d->fd : -1;
}

std::shared_ptr<JSocketDescriptor> JSocket::descriptor() const {
    // The copy is made under the lock and shares ownership, so the number stays valid for the
    // caller even if another thread closes the socket.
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
    if (descriptor) descriptor->shutDown(this);
}

int JSocket::recv(int handle, char* buffer, int length, int flags) {
    auto descriptor = JSocketDescriptor::find(handle);
    const auto clientTimeout = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(socketSettings().clientTimeoutSeconds));
    // The earlier limit wins: with 5 s per call and 10 s per request, a call made 7 s after the
    // accept waits 3 s at most. A handle that is not registered has the client timeout alone.
    const Clock::time_point deadline =
        std::min(Clock::now() + clientTimeout, descriptor ? descriptor->deadline : Clock::time_point::max());
    for (;;) {
        if (descriptor && descriptor->closed) return SOCKET_ERROR;
        // Rounded down to whole milliseconds, so 0.4 ms left already counts as timed out.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            errno = ETIMEDOUT;
            return SOCKET_ERROR;
        }
        // What has come already is taken without a wait; a closed socket is
        // found at the top of the loop after one.
        ssize_t got = ::recv(handle, buffer, static_cast<size_t>(std::max(length, 0)), flags | MSG_DONTWAIT);
        if (got >= 0) return static_cast<int>(got);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return SOCKET_ERROR;
        pollfd waiting{handle, POLLIN, 0};
        // The cap keeps the cast within int; a wait cut short by it just goes round the loop
        // again.
        const int ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left, 1000 * 1000)));
        if (ready < 0 && errno != EINTR) return SOCKET_ERROR;
    }
}

int JSocket::send(int handle, const char* buffer, int length, int flags) {
    int sent = 0;
    while (sent < length) {
        ssize_t put = ::send(handle, buffer + sent, static_cast<size_t>(length - sent), flags | MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        // A send timeout also ends here, and the bytes sent before it are not reported.
        if (put <= 0) return SOCKET_ERROR;
        sent += static_cast<int>(put);
    }
    return sent;
}
