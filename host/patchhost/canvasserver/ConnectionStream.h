#pragma once

#include <httplib.h>

#include <chrono>

// The library's view of one connection, for a server that reads one request
// on it (CanvasHttpServer): reads buffered, each read and write waiting at
// most its timeout. A peer that has gone is not writable, so that a stream
// of events to a closed tab ends at its next look. The connection ends for
// the library after requestLength bytes, so that a request that names no
// body is read as one with an empty body rather than waited on for more.
// Does not own the socket.
class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(socket_t socket, std::chrono::milliseconds readTimeout,
                     std::chrono::milliseconds writeTimeout, size_t requestLength);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* bytes, size_t size) override;
    ssize_t write(const char* bytes, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override;

private:
    static constexpr size_t bufferSize = 4096;

    socket_t socket_;
    std::chrono::milliseconds readTimeout_, writeTimeout_;
    char buffer_[bufferSize];
    size_t bufferStart_ = 0, bufferEnd_ = 0;
    size_t unread_;
};
