#include "CanvasHttpServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include "ArrivingRequest.h"
#include "ConnectionStream.h"

namespace {

// How often a wait for a request looks whether the server stops.
constexpr std::chrono::milliseconds stopCheckInterval{100};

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
    bool arrived = false;
    for (auto waited = std::chrono::milliseconds(0); !arrived && waited < requestArrival && is_running();
         waited += stopCheckInterval)
        arrived = requestArrives(socket, stopCheckInterval, largestBody_, largestBody_ + headRoom);
    bool served = false;
    if (arrived) {
        ConnectionStream stream(socket, timeoutOf(read_timeout_sec_, read_timeout_usec_),
                                timeoutOf(write_timeout_sec_, write_timeout_usec_));
        bool closed = false;
        served = process_request(stream, true, closed, nullptr);
    }
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
    return served;
}
