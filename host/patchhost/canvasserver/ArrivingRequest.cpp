#include "canvasserver/ArrivingRequest.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <string>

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

size_t requestLength(std::string_view bytes) {
    size_t end = bytes.find(headEnd);
    if (end == std::string_view::npos) return unboundedRequest;
    // The blank line ends the head too: a field can be found before it.
    std::string_view head = bytes.substr(0, end + 2);
    if (fieldAt(head, encodingField) != std::string_view::npos) return unboundedRequest;
    size_t length = contentLength(head);
    size_t headLength = end + headEnd.size();
    return length > unboundedRequest - headLength ? unboundedRequest : headLength + length;
}

RequestPace::Clock::time_point RequestPace::nextByteDue(Clock::time_point start, Clock::time_point lastByte,
                                                        size_t received) {
    // By then the bytes so far are all that slowestRate asks for.
    auto earned = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(received) / static_cast<double>(slowestRate)));
    return std::min(lastByte + longestPause, start + arrivalGrace + earned);
}
