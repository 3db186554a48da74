/*
 * Request bytes are scanned one at a time with the state kept between chunks, so a CR LF split
 * across two calls counts the same. ReceivedRequest::take skips leading CR LF pairs and hands the
 * rest to takeByte, which gathers the first line and detects the end. requestedPath cuts the path
 * out of such a line, and routeOf maps a path to its Route.
 */
#include "RequestReading.h"

#include "JsonText.h"
#include "SetQuery.h"

namespace xservertext {

namespace {

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

size_t ReceivedRequest::take(std::string_view chunk) {
    size_t at = 0;
    // Stops right after the completing byte, so the surplus is left uncounted and a call after
    // completion gives 0.
    for (; at < chunk.size() && !complete_; ++at) {
        const char c = chunk[at];
        if (beforeRequestLine_) {
            if (c == '\r' && !pendingCarriageReturn_) {
                pendingCarriageReturn_ = true;
                continue;
            }
            if (c == '\n' && pendingCarriageReturn_) {
                pendingCarriageReturn_ = false;
                continue;
            }
            beforeRequestLine_ = false;
            // A CR that no LF followed is a byte of the request.
            if (pendingCarriageReturn_) takeByte('\r');
        }
        takeByte(c);
    }
    return at;
}

void ReceivedRequest::takeByte(char c) {
    // CR and LF count singly: "GET /i\r\n" completes at its LF.
    lineBreaksInARow_ = isLineBreak(c) ? lineBreaksInARow_ + 1 : 0;
    complete_ = lineBreaksInARow_ == 2;
    if (isLineBreak(c)) firstLineEnded_ = true;
    if (!firstLineEnded_ && firstLine_.size() < firstLineLimit) firstLine_ += c;
}

bool requestComplete(std::string_view text) {
    ReceivedRequest request;
    request.take(text);
    return request.complete();
}

std::string requestedPath(std::string_view chunk) {
    std::string_view text = chunk.substr(0, chunk.find('\0'));
    size_t space = text.find(' ');
    // Without this check, npos + 1 would wrap to 0 and the whole text would pass as the path.
    if (space == std::string_view::npos) return {};
    std::string_view rest = text.substr(space + 1);
    // A request line without a version ends in its line break.
    std::string_view path = rest.substr(0, rest.find_first_of(" \r\n"));
    return std::string(path.substr(0, pathLimit));
}

Route routeOf(std::string_view path) {
    // A prefix match, so "/hello" leads here too, while "/i2" matches no route below and falls to
    // help.
    if (startsWith(path, "/h")) return Route::page;
    if (path == "/x") return Route::xmlRpc;
    if (path == "/i") return Route::integers;
    if (path == "/r") return Route::reals;
    if (path == "/s") return Route::strings;
    if (path == "/a") return Route::allValues;
    if (startsWith(path, setPrefix)) return Route::setValues;
    if (path == jsonPath || startsWith(path, jsonQueryPrefix)) return Route::json;
    return Route::help;
}

}  // namespace xservertext
