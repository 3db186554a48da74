#include "canvasserver/CanvasHttpServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include "canvasserver/ArrivingRequest.h"
#include "canvasserver/ConnectionStream.h"

namespace {

std::chrono::milliseconds timeoutOf(time_t seconds, time_t microseconds) {
    return std::chrono::milliseconds(seconds * 1000 + microseconds / 1000);
}

}  // namespace

CanvasHttpServer::CanvasHttpServer(size_t largestBody) : largestBody_(largestBody) {}

void CanvasHttpServer::widenBacklog() { ::listen(svr_sock_, waitingConnections); }

bool CanvasHttpServer::process_and_close_socket(socket_t socket) {
    // What a whole request may take to come in, room to see it whole.
    const int bufferBytes = static_cast<int>(2 * (largestBody_ + headRoom));
    ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    size_t length = unboundedRequest;
    const bool arrived = requestArrives(
        socket, requestArrival, largestBody_, largestBody_ + headRoom, [this] { return !is_running(); },
        length);
    bool served = false;
    if (arrived) {
        ConnectionStream stream(socket, timeoutOf(read_timeout_sec_, read_timeout_usec_),
                                timeoutOf(write_timeout_sec_, write_timeout_usec_), length);
        bool closed = false;
        served = process_request(stream, true, closed, nullptr);
    }
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
    return served;
}
