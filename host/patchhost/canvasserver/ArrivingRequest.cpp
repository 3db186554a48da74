#include "canvasserver/ArrivingRequest.h"

#include <poll.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string_view headEnd = "\r\n\r\n";
const std::string_view lengthField = "\r\ncontent-length:";
const std::string_view encodingField = "\r\ntransfer-encoding:";

// Where the field begins in the head, or npos.
size_t fieldAt(std::string_view head, std::string_view field) {
    for (size_t at = 0; at + field.size() <= head.size(); ++at)
        if (strncasecmp(head.data() + at, field.data(), field.size()) == 0) return at;
    return std::string_view::npos;
}

// The Content-Length that the head names, or 0 when it names none.
size_t contentLength(std::string_view head) {
    size_t at = fieldAt(head, lengthField);
    if (at == std::string_view::npos) return 0;
    std::string number(head.substr(at + lengthField.size(), 24));
    return std::strtoull(number.c_str(), nullptr, 10);
}

}  // namespace

bool holdsWholeRequest(std::string_view bytes, size_t largestBody) {
    size_t end = bytes.find(headEnd);
    if (end == std::string_view::npos) return false;
    // The blank line ends the head too: a field can be found before it.
    std::string_view head = bytes.substr(0, end + 2);
    size_t length = contentLength(head);
    return length > largestBody || bytes.size() - (end + headEnd.size()) >= length;
}

size_t requestLength(std::string_view bytes) {
    size_t end = bytes.find(headEnd);
    if (end == std::string_view::npos) return unboundedRequest;
    std::string_view head = bytes.substr(0, end + 2);
    if (fieldAt(head, encodingField) != std::string_view::npos) return unboundedRequest;
    size_t length = contentLength(head);
    size_t headLength = end + headEnd.size();
    return length > unboundedRequest - headLength ? unboundedRequest : headLength + length;
}

bool requestArrives(int socket, std::chrono::milliseconds timeout, size_t largestBody, size_t peekLimit,
                    const std::function<bool()>& stopping, size_t& length) {
    using clock = std::chrono::steady_clock;
    const clock::time_point deadline = clock::now() + timeout;
    std::vector<char> bytes(peekLimit + 1);
    size_t seen = 0;
    bool arrived = false;
    length = unboundedRequest;
    while (!arrived && !stopping()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        if (left.count() <= 0) break;
        // Wakes for more bytes than were seen, or for the client's end.
        int lowest = static_cast<int>(seen) + 1;
        ::setsockopt(socket, SOL_SOCKET, SO_RCVLOWAT, &lowest, sizeof lowest);
        pollfd ready{socket, POLLIN | POLLRDHUP, 0};
        int woken = ::poll(&ready, 1, static_cast<int>(std::min(left, stopCheckInterval).count()));
        if (woken == 0 || (woken < 0 && errno == EINTR)) continue;
        if (woken < 0) break;
        ssize_t got = ::recv(socket, bytes.data(), bytes.size(), MSG_PEEK | MSG_DONTWAIT);
        // An end, a failure or more than a request may hold: the server
        // reads it and finds so itself.
        arrived = got <= static_cast<ssize_t>(seen) || static_cast<size_t>(got) > peekLimit ||
                  (ready.revents & (POLLRDHUP | POLLHUP | POLLERR)) ||
                  holdsWholeRequest(std::string_view(bytes.data(), static_cast<size_t>(got)), largestBody);
        if (got > 0) seen = static_cast<size_t>(got);
        length = got > 0 ? requestLength(std::string_view(bytes.data(), seen)) : unboundedRequest;
    }
    int one = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_RCVLOWAT, &one, sizeof one);
    return arrived;
}
