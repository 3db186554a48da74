#include "canvasserver/RequestHead.h"

#include <cstdlib>

#include "canvasserver/RequestOrigin.h"

namespace {

// The paths of the JSON API and the stream of events, apart from the page's files.
const std::string apiPrefix = "/api/";
const std::string eventsPath = "/api/events";
const std::string formType = "application/x-www-form-urlencoded";

bool isApiPath(const std::string& path) { return path.rfind(apiPrefix, 0) == 0; }

// The body's length as the head names it; 0 when it names none.
size_t namedLength(const httplib::Request& request) {
    return std::strtoull(request.get_header_value("Content-Length").c_str(), nullptr, 10);
}

}  // namespace

size_t mostBodyBytesOf(const std::string& contentType, size_t mostBytes) {
    // The library takes the type by its beginning, as here.
    if (contentType.rfind(formType, 0) == 0) return CPPHTTPLIB_FORM_URL_ENCODED_PAYLOAD_MAX_LENGTH;
    return mostBytes;
}

bool isRefusedByHead(const httplib::Request& request, const CanvasAccess& access, size_t mostBytes,
                     int& status, std::string& reason) {
    status = 403;
    if (!isOwnRequest(request.get_header_value("Host"), request.get_header_value("Origin"),
                      access.publicOrigin(), reason))
        return true;
    // A link from elsewhere may open the page, yet no other page may use
    // the API: an image or a script of any site carries no Origin, and
    // could hold every stream of events or read the patch.
    if (isApiPath(request.path) && isFromAnotherPage(request.get_header_value("Sec-Fetch-Site"))) {
        reason = "a page of another site may not use the canvas's API";
        return true;
    }
    if (isApiPath(request.path) &&
        !access.letsIn(request.get_header_value("Cookie"), request.get_header_value("Authorization"),
                       request.get_param_value("token"))) {
        reason = "the canvas asks for its token: open the address with ?token= that patchhost printed";
        return true;
    }
    if (request.path == eventsPath &&
        isRefusedStream(request.get_header_value("Accept"), request.get_header_value("Sec-Fetch-Mode"),
                        status, reason))
        return true;
    size_t largest = mostBodyBytesOf(request.get_header_value("Content-Type"), mostBytes);
    if (namedLength(request) > largest) {
        status = 413;
        reason = "the body is larger than " + std::to_string(largest) + " bytes";
        return true;
    }
    return false;
}

bool isRefusedStream(const std::string& accept, const std::string& fetchMode, int& status,
                     std::string& reason) {
    if (fetchMode == "navigate") {
        status = 403;
        reason = "the stream of events is for a script, not for a page of its own";
        return true;
    }
    if (accept.find("text/event-stream") == std::string::npos) {
        status = 406;
        reason = "the stream of events is sent to a request that accepts text/event-stream";
        return true;
    }
    return false;
}
