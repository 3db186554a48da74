#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "fundor/JObject.h"

// The result of JSocket::recv and JSocket::send on failure.
constexpr int SOCKET_ERROR = -1;

// One open descriptor, shared by a socket and the streams built on it. The
// descriptor number stays valid (shut down, once closed) until the last
// holder lets go, so no thread ever uses a number that was handed out again.
class JSocketDescriptor;

// A handle on a TCP socket. It owns its descriptor alone: a copy of a live
// socket is empty, and assigning from a temporary transfers the descriptor.
// close() and assignment are guarded, so one thread may close a socket while
// another uses it or assigns a new one into it.
class JSocket : public JObject {
public:
    JSocket() = default;
    JSocket(const JSocket&);
    JSocket& operator=(const JSocket&);
    JSocket(JSocket&& other) noexcept;
    JSocket& operator=(JSocket&& other) noexcept;
    ~JSocket() override;

    // Shuts the socket down, which wakes a thread blocked on it, and lets go
    // of the descriptor. A connection first takes what the peer sent and
    // nobody read, so the reply already sent ends cleanly, not in a reset;
    // the reply's last bytes leave with this close (see accept). Safe on a
    // closed or never-opened socket.
    virtual void close();
    bool isOpen() const;
    // The descriptor number, or -1.
    int handle() const;

    // The socket calls of a connection's handle, as a server uses them.
    // recv gives the bytes received, 0 when the peer has closed, or
    // SOCKET_ERROR on failure, when the client timeout or the request
    // deadline passed, or when the socket was closed under it.
    static int recv(int handle, char* buffer, int length, int flags);
    // Sends the whole buffer; SOCKET_ERROR when the peer has gone (no SIGPIPE).
    static int send(int handle, const char* buffer, int length, int flags);

protected:
    friend class JServerSocket;
    friend class JReference;

    std::shared_ptr<JSocketDescriptor> descriptor() const;
    // Takes the descriptor; the one held before is shut down.
    void adopt(std::shared_ptr<JSocketDescriptor> descriptor);
    static int handleOf(const JSocketDescriptor& descriptor);

private:
    mutable std::mutex mutex_;
    std::shared_ptr<JSocketDescriptor> descriptor_;
};

// A listening socket on the host's bind address.
//
// A listener that is closed is kept bound for a moment by the object that
// closed it, with the connections waiting aside on it, and the next listen()
// of that object on the same port takes it again. While it is kept it
// refuses connections, or, when the host waits while serving (patchhost
// --while-serving wait), it listens on and the connections that come wait
// aside for that listen().
// Another object of the process gets the same refusal on that port as
// another program would. Destroying the object closes what it keeps.
class JServerSocket : public JSocket {
public:
    JServerSocket() = default;
    // Only names the port: listen() binds it, on the object that will own it.
    explicit JServerSocket(unsigned short port) : askedPort_(port) {}
    JServerSocket(JServerSocket&& other) noexcept;
    JServerSocket& operator=(JServerSocket&& other) noexcept;
    JServerSocket(const JServerSocket& other) : JSocket(other) {}
    JServerSocket& operator=(const JServerSocket& other);
    ~JServerSocket() override;

    // Binds the port (with SO_REUSEADDR, or takes the listener that this
    // object kept on it) and listens. False when the bind or the listen
    // failed, with the reason in errno, or when the socket was closed or
    // never given a port.
    bool listen(int backlog);
    // Waits up to 100 ms for a client and takes it into client the moment its
    // request begins: a connection that has sent nothing waits aside, while
    // the listener stays open, until its first byte arrives or it ends its
    // side. False when no request began, or at once once this socket is
    // closed. The client's output is corked: the reply's last bytes leave
    // with its close, so a server that listens again before it closes the
    // client is listening before the client can see its reply end. One
    // thread at a time accepts on a listener; another waits for it.
    bool accept(JSocket& client);
    // Also forgets the port: a closed socket does not listen again.
    void close() override;
    // The port bound (the one the system picked, for port 0), or 0 before listen().
    unsigned short localPort() const;

private:
    // The port given to the constructor, or -1 for none or once closed.
    std::atomic<int> askedPort_{-1};
};
