#pragma once

#include <httplib.h>

#include <chrono>

#include "canvasserver/ArrivingConnections.h"

// The library's server, with one request per connection, read as it comes
// at RequestPace (ArrivingRequest.h) among a bounded number of arriving
// connections (ArrivingConnections.h). The library's own timeouts bound
// only the pause between two bytes: a client that trickles a byte now and
// then, or a connection kept open for another request, would otherwise hold
// one of its threads for as long as it likes. The waits end early when the
// server stops.
class CanvasHttpServer : public httplib::Server {
public:
    // Connections that the system holds for the server before it takes
    // them: the library asks for 5, and every connection carries one
    // request, so that a page and its files, or a few tabs at once, would
    // wait a second for a connection that the system dropped.
    static constexpr int waitingConnections = 128;
    // What a connection whose request was refused before it was read may
    // still send, and how long, before it is closed: a close with bytes
    // unread resets the connection, and the client may lose the refusal.
    static constexpr size_t drainedBytes = 1024 * 1024;
    static constexpr std::chrono::milliseconds drainTime{100};

    // After a bind: lets waitingConnections wait.
    void widenBacklog();

private:
    bool process_and_close_socket(socket_t socket) override;

    ArrivingConnections arriving_;
};
