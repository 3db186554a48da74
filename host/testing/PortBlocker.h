#pragma once

// What another program may do with a TCP port on 127.0.0.1, for tests that
// set one against a listener of the host's. Made and used on the test's thread.

// A listener of another program that shares nothing (no SO_REUSEADDR): it
// keeps a server off the port while it lives.
class PortBlocker {
public:
    explicit PortBlocker(int port);
    ~PortBlocker();
    PortBlocker(const PortBlocker&) = delete;
    PortBlocker& operator=(const PortBlocker&) = delete;
    // False when the port was taken already.
    bool bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
};

// A listener of another program that shares the port (SO_REUSEADDR), as it
// may while a server's listener is closed but its socket still bound.
class SharingListener {
public:
    explicit SharingListener(int port);
    ~SharingListener();
    SharingListener(const SharingListener&) = delete;
    SharingListener& operator=(const SharingListener&) = delete;
    bool listening() const { return listening_; }

private:
    int fd_;
    bool listening_ = false;
};

// Whether a bind of another program, with no SO_REUSEADDR, succeeds now: it
// fails while any socket holds the port.
bool anotherProgramCanBind(int port);
