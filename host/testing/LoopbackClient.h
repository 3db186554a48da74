#pragma once

#include <chrono>
#include <string>

#include "testing/TestPorts.h"

// A plain TCP client on 127.0.0.1, apart from the host's sockets so that a
// fault there cannot hide one in what is tested. One connection, closed with
// the object; each object is used by one thread at a time.
class LoopbackClient {
public:
    // What the connection received until the server ended it or the time ran out.
    struct Received {
        std::string text;
        bool closedByServer = false;  // the stream ended, cleanly or by a reset
        bool resetByServer = false;   // it ended by a reset
    };

    // Not connected; a connection is moved in later.
    LoopbackClient() = default;
    // Connects once; connected() is false when it was refused.
    explicit LoopbackClient(int port);
    // Connects, trying again until the server listens or the timeout passes.
    static LoopbackClient whenListening(int port, std::chrono::milliseconds timeout);
    LoopbackClient(LoopbackClient&& other) noexcept;
    LoopbackClient& operator=(LoopbackClient&& other) noexcept;
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;
    ~LoopbackClient();

    bool connected() const { return fd_ >= 0; }
    // The descriptor, for socket calls with flags of their own.
    int handle() const { return fd_; }
    // Sends the whole text; segments are not held back (TCP_NODELAY).
    bool send(const std::string& text);
    // Ends the sending side only: the server reads an end of stream.
    void shutdownSending();
    // Everything the server sends until it ends the stream or the time runs
    // out; waits in poll for at most the timeout.
    Received receiveAll(std::chrono::milliseconds timeout);
    // Closes the connection now rather than with the object.
    void close();

private:
    int fd_ = -1;
};
