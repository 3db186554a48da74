/*
 * Takes or tries a loopback port as a second program would. The two listeners and the probe share
 * bindToPort and differ in whether SO_REUSEADDR is set; the listeners hold their socket until
 * destruction.
 */
#include "testing/PortBlocker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace {

enum class Sharing { none, reuseAddress };

int newSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

// Binds the socket to the port on 127.0.0.1; false when the port is taken.
bool bindToPort(int fd, int port, Sharing sharing) {
    // The option acts at bind time, so it has to be set first.
    if (sharing == Sharing::reuseAddress) {
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

PortBlocker::PortBlocker(int port) : fd_(newSocket()) {
    // listen must not follow a refused bind: the kernel would pick some other port, and bound_
    // would be true for the wrong one.
    bound_ = bindToPort(fd_, port, Sharing::none) && ::listen(fd_, 1) == 0;
}

PortBlocker::~PortBlocker() { ::close(fd_); }

SharingListener::SharingListener(int port) : fd_(newSocket()) {
    listening_ = bindToPort(fd_, port, Sharing::reuseAddress) && ::listen(fd_, 1) == 0;
}

SharingListener::~SharingListener() { ::close(fd_); }

bool anotherProgramCanBind(int port) {
    int fd = newSocket();
    // The bind alone gives the answer; closing the socket frees the port again.
    const bool bound = bindToPort(fd, port, Sharing::none);
    ::close(fd);
    return bound;
}
