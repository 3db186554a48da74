#pragma once

// Reading a request: where it ends, the path of its first line and the route
// that the path chooses.

#include <cstddef>
#include <string>
#include <string_view>

namespace xservertext {

// A path keeps at most this many characters.
constexpr size_t pathLimit = 199;

// What has been received of one request, chunk by chunk, however its bytes
// are split: its first line, which gives the path, and whether it has ended
// (two line-break characters in a row). CR LF pairs before the request line
// are skipped, as HTTP asks of a server.
class ReceivedRequest {
public:
    // Looks at the bytes of one received chunk up to the request's end; gives
    // how many of them belong to the request.
    size_t take(std::string_view chunk);
    // Two line breaks (CR or LF) in a row have arrived.
    bool complete() const { return complete_; }
    // The first line without its line break, or all of it that arrived.
    const std::string& firstLine() const { return firstLine_; }

private:
    // The first line keeps no more than a path can use, and some.
    static constexpr size_t firstLineLimit = 1000;

    void takeByte(char c);

    // Still before the request line, and whether a CR of a skipped pair came last.
    bool beforeRequestLine_ = true;
    bool pendingCarriageReturn_ = false;
    int lineBreaksInARow_ = 0;
    bool firstLineEnded_ = false;
    bool complete_ = false;
    std::string firstLine_;
};

// Whether the text holds two line-break characters in a row, after the CR
// LF pairs that may come before the request line.
bool requestComplete(std::string_view text);

// The path of the request line in a chunk: the word after its first space,
// up to a space or a line break, cut to pathLimit; empty when there is none.
// The chunk is a C text: it ends at its first NUL.
std::string requestedPath(std::string_view chunk);

// Where a request path leads, tested in this order.
enum class Route { page, xmlRpc, integers, reals, strings, allValues, setValues, json, help };
Route routeOf(std::string_view path);

}  // namespace xservertext
