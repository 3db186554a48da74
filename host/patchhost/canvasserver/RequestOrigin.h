#pragma once

#include <string>

// Whether a request comes from the canvas's own page or from a program, and
// not from another site open in the same browser: a page of any site may
// send requests to 127.0.0.1, and a name of its own may be pointed at the
// loopback address. host and origin are the request's Host and Origin
// headers, empty when absent. Refused: a Host that names the canvas by a
// name other than "localhost" (not by a numeric address), and an Origin that
// is not the Host's own. publicOrigin (empty for none) is the origin that a
// proxy serves the canvas under, as https://board.local: its name is a Host
// and it is an Origin of the canvas's own. False with the reason.
bool isOwnRequest(const std::string& host, const std::string& origin, const std::string& publicOrigin,
                  std::string& reason);

// Whether a browser says that a page of another origin asks: its
// Sec-Fetch-Site (empty when absent) is neither "same-origin" nor "none"
// (what a person typed or opened from a bookmark). Another port of the same
// address is "same-site" to a browser, and refused too. A program that sends
// no such header (curl, a script) is not refused.
bool isFromAnotherPage(const std::string& fetchSite);
