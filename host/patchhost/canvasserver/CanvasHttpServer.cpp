/*
 * Serves one request on each connection and then closes it. ConnectionStream carries the request
 * and tells whether it was read; where it was not, the socket is drained first, so that the close
 * does not reset the connection.
 */
#include "canvasserver/CanvasHttpServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "canvasserver/ConnectionStream.h"

namespace {

std::chrono::milliseconds timeoutOf(time_t seconds, time_t microseconds) {
    return std::chrono::milliseconds(seconds * 1000 + microseconds / 1000);
}

// Reads and drops what the client still sends, for a moment, after the
// reply: it has the reply before the connection closes.
void drain(socket_t socket) {
    ::shutdown(socket, SHUT_WR);
    const auto end = std::chrono::steady_clock::now() + CanvasHttpServer::drainTime;
    char bytes[4096];
    // The end is fixed once, so a client that keeps sending cannot put it off. The byte bound is
    // checked before each read, so the last one may pass it by up to 4095 bytes.
    for (size_t drained = 0; drained < mostRefusedDrainBytes;) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd ready{socket, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return;
        ssize_t got = ::recv(socket, bytes, sizeof bytes, MSG_DONTWAIT);
        if (got <= 0) return;
        drained += static_cast<size_t>(got);
    }
}

}  // namespace

// A second listen on a socket that listens already replaces its backlog, so this needs the bind
// done first.
void CanvasHttpServer::widenBacklog() { ::listen(svr_sock_, mostWaitingConnections); }

bool CanvasHttpServer::process_and_close_socket(socket_t socket) {
    bool served = false;
    bool requestRead = false;
    {
        ConnectionStream stream(
            socket, timeoutOf(write_timeout_sec_, write_timeout_usec_), [this] { return !is_running(); },
            arriving_);
        bool closed = false;
        served = process_request(stream, true, closed, nullptr);
        requestRead = stream.requestRead();
    }
    if (!requestRead) drain(socket);
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
    return served;
}
