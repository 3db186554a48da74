#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>

#include "canvasserver/CanvasAccess.h"

// What the canvas decides from a request's head alone, before any of its
// body is waited for, so that a refused client makes the canvas read
// nothing more.

// The most bytes of a body that the server takes with a request of the type:
// mostBytes, or the library's own smaller bound for a form's body, which it
// applies to that type.
size_t mostBodyBytesOf(const std::string& contentType, size_t mostBytes);

// Why the request is refused, on the head's word: an origin or a host not
// the canvas's own (RequestOrigin.h), a page of another site that asks for
// the API, a request of the API without the token that access asks for, or
// a body that names a length beyond mostBodyBytesOf, a request for the stream
// of events that isRefusedStream refuses. False when it may go on,
// and status and reason are then of no use.
bool isRefusedByHead(const httplib::Request& request, const CanvasAccess& access, size_t mostBytes,
                     int& status, std::string& reason);

// Why a request for the stream of events is not given one: the stream is
// for a script that asks for text/event-stream (an EventSource does), not
// for a navigation of the browser's (the address bar, a bookmark, a
// redirect), which would hold a stream's slot with a tab that shows it as
// text. accept and fetchMode are the Accept and Sec-Fetch-Mode headers,
// empty when absent. False when it is given one.
bool isRefusedStream(const std::string& accept, const std::string& fetchMode, int& status,
                     std::string& reason);
