#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <string>

#include "canvasserver/ArrivingConnections.h"
#include "canvasserver/ArrivingRequest.h"
#include "canvasserver/CanvasLimits.h"

// The library's view of one connection, for a server that reads one request
// on it (CanvasHttpServer). The request is read as it comes, at RequestPace,
// and counts among the arriving connections until it has come whole; the
// library reads the head and decides on it (a refusal, the token) before it
// waits for any body. The connection ends for the library after the
// request's length, so that a request that names no body is read as one
// with an empty body rather than waited on for more, and after mostHeadBytes
// bytes of a head that does not end. Each write waits at most its timeout;
// a peer that has gone is not writable, so that a stream of events to a
// closed tab ends at its next look. Every wait ends early once stopping()
// turns true (it is asked every stopCheckInterval). Does not own the socket.
class ConnectionStream : public httplib::Stream {
public:
    static constexpr std::chrono::milliseconds stopCheckInterval{100};

    ConnectionStream(socket_t socket, std::chrono::milliseconds writeTimeout, std::function<bool()> stopping,
                     ArrivingConnections& arriving);
    ~ConnectionStream() override;
    ConnectionStream(const ConnectionStream&) = delete;
    ConnectionStream& operator=(const ConnectionStream&) = delete;

    // Whether the library has read the whole request, as its head names it.
    bool requestRead() const { return consumed_ == requestEnd_; }

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* bytes, size_t size) override;
    ssize_t write(const char* bytes, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override;

private:
    static constexpr size_t bufferSize = 4096;

    // Waits, within the pace, for bytes of the request; false when they
    // are late or the server stops.
    bool waitForBytes() const;
    // Takes note of bytes received: the head, until it is whole, tells
    // where the request ends.
    void received(const char* bytes, size_t size);
    // The connection no longer counts as arriving.
    void arrived();

    socket_t socket_;
    std::chrono::milliseconds writeTimeout_;
    std::function<bool()> stopping_;
    ArrivingConnections& arriving_;
    bool counted_ = true;
    RequestPace::Clock::time_point start_, lastByte_;
    size_t received_ = 0;
    size_t consumed_ = 0;
    size_t requestEnd_ = unboundedRequest;
    std::string head_;
    bool headWhole_ = false;
    char buffer_[bufferSize];
    size_t bufferStart_ = 0, bufferEnd_ = 0;
};
