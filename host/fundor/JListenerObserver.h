#pragma once

#include <functional>
#include <string>

// What became of one listener: error is 0 when it listens, else the errno
// of the socket, bind or listen call that failed.
struct JListenerResult {
    std::string address;
    // The port it listens on (the one the system picked, for port 0), or the
    // port asked for when it failed.
    unsigned short port;
    int error;
};

// Sees the result of every listen() of a server socket made with a port, on
// the thread that calls it. One for the process; an empty one removes it. It
// is called under a lock, so the one replaced is not running once
// setListenerObserver returns; it must not open listeners itself. The host's
// own (its start banner and listen failures); a plug-in cannot link against it.
using JListenerObserver = std::function<void(const JListenerResult&)>;
void setListenerObserver(JListenerObserver observer);

// An address with its port, as a URL or a message names a listener:
// 127.0.0.1:8080, and an IPv6 address in brackets, [::1]:8080.
inline std::string withPort(const std::string& address, int port) {
    const bool isV6 = address.find(':') != std::string::npos;
    return (isV6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}
