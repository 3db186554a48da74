#pragma once

#include <httplib.h>

#include <chrono>

// The library's server, with one request per connection, which must have
// arrived whole within requestArrival of the connection's turn before the
// library reads it (ArrivingRequest.h). The library's own timeouts bound
// only the pause between two bytes: a client that trickles a byte now and
// then, or a connection kept open for another request, would otherwise hold
// one of its threads for as long as it likes. The wait ends early when the
// server stops.
class CanvasHttpServer : public httplib::Server {
public:
    static constexpr std::chrono::milliseconds requestArrival{2000};
    // The most bytes looked at for the whole request: the largest body, and
    // room for its head.
    static constexpr size_t headRoom = 16 * 1024;

    // Connections that the system holds for the server before it takes
    // them: the library asks for 5, and every connection carries one
    // request, so that a page and its files, or a few tabs at once, would
    // wait a second for a connection that the system dropped.
    static constexpr int waitingConnections = 128;

    explicit CanvasHttpServer(size_t largestBody);

    // After a bind: lets waitingConnections wait.
    void widenBacklog();

private:
    bool process_and_close_socket(socket_t socket) override;

    size_t largestBody_;
};
