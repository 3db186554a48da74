#pragma once

#include <chrono>
#include <functional>
#include <string>

// A plain TCP client on 127.0.0.1 for the server tests, apart from the
// host's sockets so that a fault there cannot hide one in the server.
namespace servertest {

constexpr std::chrono::milliseconds defaultTimeout{5000};

// A port on 127.0.0.1 that was free a moment ago (bound on port 0).
int freePort();

// Looks at the condition every millisecond until it holds; false at the timeout.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = defaultTimeout);

// What a connection received until the server closed it or the time ran out.
struct Received {
    std::string text;
    bool closedByServer = false;
};

// One TCP connection, closed with the object.
class Connection {
public:
    // Connects once; connected() is false when it was refused.
    explicit Connection(int port);
    // Connects, trying again while the server is between two listeners.
    static Connection whenListening(int port, std::chrono::milliseconds timeout = defaultTimeout);
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&&) = delete;
    Connection(const Connection&) = delete;
    ~Connection();

    bool connected() const { return fd_ >= 0; }
    // Sends the whole text; segments are not held back (TCP_NODELAY).
    bool send(const std::string& text);
    // Ends the sending side only: the server reads an end of stream.
    void shutdownSending();
    // Everything the server sends until it closes or the time runs out.
    Received receiveAll(std::chrono::milliseconds timeout = defaultTimeout);

private:
    Connection() = default;
    int fd_ = -1;
};

// One request on a connection of its own; the whole reply.
std::string replyTo(int port, const std::string& request);
// "GET path HTTP/1.0" and an empty line.
std::string requestLine(const std::string& path);

}  // namespace servertest
