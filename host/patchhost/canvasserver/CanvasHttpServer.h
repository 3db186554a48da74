#pragma once

#include <httplib.h>

#include <chrono>

#include "canvasserver/ArrivingConnections.h"
#include "canvasserver/CanvasLimits.h"

// The library's server, with one request per connection, read as it comes
// at RequestPace (ArrivingRequest.h) among a bounded number of arriving
// connections (ArrivingConnections.h). The library's own timeouts bound
// only the pause between two bytes: a client that trickles a byte now and
// then, or a connection kept open for another request, would otherwise hold
// one of its threads for as long as it likes. The waits end early when the
// server stops.
class CanvasHttpServer : public httplib::Server {
public:
    // How long a connection whose request was refused before it was read
    // may still send (at most mostRefusedDrainBytes) before it is closed.
    static constexpr std::chrono::milliseconds drainTime{100};

    // After a bind: lets mostWaitingConnections wait.
    void widenBacklog();

private:
    bool process_and_close_socket(socket_t socket) override;

    ArrivingConnections arriving_;
};
