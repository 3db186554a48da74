#pragma once

#include <string>
#include <string_view>

#include "canvasserver/CanvasLimits.h"

// What the command line asks of the canvas's access.
struct CanvasAccessSettings {
    // A token even on loopback (--canvas-token).
    bool tokenAsked = false;
    // Where the token is kept (--canvas-token-file), empty for a fresh one.
    std::string tokenFile;
    // The origin that a proxy in front serves the canvas under
    // (--canvas-origin), as https://board.local; empty for none.
    std::string publicOrigin;
};

// Who may use the canvas's API and stream of events. A canvas that binds
// beyond loopback, sits behind a proxy, or is asked to, lets in only the
// requests that carry its token: in its cookie, as "Authorization: Bearer
// TOKEN" (or "token TOKEN") or in the query's "token". The page's own files
// are the same for everyone and need none. Made on the main thread before
// the server serves, then only read by the server's threads.
class CanvasAccess {
public:
    // The bytes of randomness in a token that the canvas makes.
    static constexpr size_t madeTokenBytes = 24;

    // Decides, for a canvas that binds to address, whether a token is asked
    // for, and reads or makes it. False with the reason.
    bool set(const CanvasAccessSettings& settings, const std::string& address, std::string& error);
    // The port that the canvas listens on, which the cookie's name holds.
    void listensOn(int port) { port_ = port; }

    bool asksForToken() const { return !token_.empty(); }
    const std::string& token() const { return token_; }
    const std::string& publicOrigin() const { return publicOrigin_; }

    // Whether a request with these headers (empty when absent) and query
    // token may use the API; always when no token is asked for.
    bool letsIn(const std::string& cookie, const std::string& authorization,
                const std::string& queryToken) const;

    // The Set-Cookie value that gives a browser the token: its name holds
    // the port, since a browser keeps the cookies of a host's ports
    // together, and it goes only with requests of the API, from the
    // canvas's own pages, out of the page's scripts' reach.
    std::string cookie() const;

private:
    std::string cookieName() const;

    std::string token_;
    std::string publicOrigin_;
    int port_ = 0;
};

// Whether the numeric address is one of the machine's loopback addresses
// (127.0.0.0/8, ::1).
bool isLoopbackAddress(const std::string& address);

// Whether the texts are the same, in a time that depends only on their
// lengths, so that the time of a refusal tells nothing of the token.
bool sameText(std::string_view given, std::string_view expected);

// The token that a request carries, in the cookie of that name, an
// Authorization header or the query; empty when none.
std::string tokenOfRequest(const std::string& cookie, const std::string& cookieName,
                           const std::string& authorization, const std::string& queryToken);

// The token kept in the file (a line break after it is left out). Refused
// when the file's group or others may read it, and when it is not of
// leastTokenBytes to mostTokenBytes letters, digits, '-', '_', '.' or '~'.
bool readTokenFile(const std::string& file, std::string& token, std::string& error);
