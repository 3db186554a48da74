// The reading of a request from its bytes: where it ends, its first line,
// its path and its route, however the bytes are split into chunks.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Property.h"
#include "text/RequestReading.h"

namespace {

using xservertext::ReceivedRequest;

// The prefixes looked at one by one; past them only the longest is, so that
// a long input costs no square time.
constexpr size_t prefixesChecked = 512;

// The request read as the server reads it: chunk after chunk, until its end.
// The lengths of the chunks come from the input's own bytes.
ReceivedRequest readInChunks(std::string_view input, size_t salt) {
    ReceivedRequest request;
    size_t at = 0;
    while (at < input.size() && !request.complete()) {
        const size_t length = 1 + static_cast<unsigned char>(input[(at + salt) % input.size()]) % 17;
        request.take(input.substr(at, length));
        at += length;
    }
    return request;
}

// The route as the server chooses it: by the path of the first line.
xservertext::Route routeOf(const ReceivedRequest& request) {
    return xservertext::routeOf(xservertext::requestedPath(request.firstLine()));
}

void checkEnd(std::string_view input, const ReceivedRequest& whole, size_t taken) {
    require(xservertext::requestComplete(input) == whole.complete(), "the reader and requestComplete agree");
    if (!whole.complete()) {
        require(taken == input.size(), "an incomplete request takes every byte");
        return;
    }
    const std::string_view request = input.substr(0, taken);
    require(xservertext::requestComplete(request), "a complete request is complete without what follows it");
    for (size_t length = 0; length < std::min(request.size(), prefixesChecked); ++length)
        require(!xservertext::requestComplete(request.substr(0, length)),
                "every prefix of a request is incomplete");
    require(!xservertext::requestComplete(request.substr(0, request.size() - 1)),
            "every prefix of a request is incomplete");
}

void checkPath(std::string_view input) {
    const std::string path = xservertext::requestedPath(input);
    require(path.size() <= xservertext::pathLimit, "a path keeps at most pathLimit characters");
    require(path.find_first_of(std::string_view(" \r\n\0", 4)) == std::string::npos,
            "a path holds no space, line break or NUL");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    ReceivedRequest whole;
    const size_t taken = whole.take(input);
    checkEnd(input, whole, taken);
    checkPath(input);

    for (size_t salt : {size_t{0}, size_t{1}, size / 2}) {
        const ReceivedRequest chunked = readInChunks(input, salt);
        require(chunked.complete() == whole.complete(), "the end of a request does not depend on its chunks");
        require(chunked.firstLine() == whole.firstLine(), "the first line does not depend on the chunks");
        require(routeOf(chunked) == routeOf(whole), "the route does not depend on the chunks");
    }
    return 0;
}
