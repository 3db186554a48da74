/*
 * Decides whether a request may use the canvas, by comparing the token it carries with the one
 * held in token_. set() fills token_ from a file or from random bytes, or leaves it empty, in
 * which case letsIn() admits every request. A browser can carry the token in the cookie that
 * cookie() builds; other clients can send it in an Authorization header or in the query.
 */
#include "canvasserver/CanvasAccess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

const std::string_view schemes[] = {"Bearer ", "token "};

bool isTokenText(const std::string& text) {
    if (text.size() < leastTokenBytes || text.size() > mostTokenBytes) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("-_.~", c)) return false;
    return true;
}

// Each random byte becomes two hex digits, 0x3f giving "3f", so the token is twice madeTokenBytes
// long. Fewer random bytes than asked for count as a failure.
bool makeToken(std::string& token, std::string& error) {
    unsigned char random[CanvasAccess::madeTokenBytes];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        error = std::string("canvas: cannot make a token: ") + std::strerror(errno);
        return false;
    }
    static const char digits[] = "0123456789abcdef";
    token.clear();
    for (unsigned char byte : random) {
        token += digits[byte >> 4];
        token += digits[byte & 0xf];
    }
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The value of the cookie of that name in a Cookie header.
std::string cookieValue(std::string_view header, const std::string& name) {
    while (!header.empty()) {
        size_t end = header.find(';');
        std::string_view pair = trimmed(header.substr(0, end));
        // The '=' must follow the name directly, so a search for canvas-token-80 passes over
        // canvas-token-8080=x. The size test keeps that index inside the pair.
        if (pair.size() > name.size() && pair.compare(0, name.size(), name) == 0 && pair[name.size()] == '=')
            return std::string(pair.substr(name.size() + 1));
        header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    }
    return std::string();
}

}  // namespace

// The whole of 127.x.x.x counts, but IPv6 just in the spelling "::1". A host name such as
// localhost gives false, which makes set() require a token.
bool isLoopbackAddress(const std::string& address) {
    unsigned char bytes[16];
    if (inet_pton(AF_INET, address.c_str(), bytes) == 1) return bytes[0] == 127;
    return address == "::1";
}

bool sameText(std::string_view given, std::string_view expected) {
    if (given.size() != expected.size()) return false;
    unsigned char differences = 0;
    // The loop has no early exit, so the time it takes does not tell where the first difference
    // lies.
    for (size_t n = 0; n < given.size(); ++n) differences |= given[n] ^ expected[n];
    return differences == 0;
}

// The first source present decides, without falling back: a Bearer header with a wrong token is
// not rescued by a good cookie. An Authorization of another scheme is passed over.
std::string tokenOfRequest(const std::string& cookie, const std::string& cookieName,
                           const std::string& authorization, const std::string& queryToken) {
    // A scheme's name is taken in any case, as HTTP has it.
    for (std::string_view scheme : schemes)
        if (strncasecmp(authorization.c_str(), scheme.data(), scheme.size()) == 0)
            return std::string(trimmed(std::string_view(authorization).substr(scheme.size())));
    if (!queryToken.empty()) return queryToken;
    return cookieValue(cookie, cookieName);
}

bool readTokenFile(const std::string& file, std::string& token, std::string& error) {
    const std::string told = "canvas: the token file " + file;
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) {
        error = told + " cannot be read: " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    // Room for the longest token, its line break and one byte more, so that text after the line
    // break is noticed and refused.
    char text[mostTokenBytes + 2];
    ssize_t got = -1;
    // The checks go through the open descriptor, so they apply to the very file that is read, even
    // if the path is replaced meanwhile.
    bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    bool kept = regular && (status.st_mode & (S_IRGRP | S_IROTH)) == 0;
    if (kept) got = ::read(descriptor, text, sizeof text);
    ::close(descriptor);
    if (!regular)
        error = told + " is not a file";
    else if (!kept)
        error = told + " may be read by others: chmod 600 " + file;
    else if (got < 0)
        error = told + " cannot be read: " + std::strerror(errno);
    // error doubles as the sign of failure here, so it must be empty when the function is called.
    if (!error.empty()) return false;
    token.assign(text, static_cast<size_t>(got));
    if (!token.empty() && token.back() == '\n') token.pop_back();
    if (isTokenText(token)) return true;
    error = told + " does not hold a token: " + std::to_string(leastTokenBytes) + " to " +
            std::to_string(mostTokenBytes) + " letters, digits, '-', '_', '.' or '~' on one line";
    return false;
}

bool CanvasAccess::set(const CanvasAccessSettings& settings, const std::string& address, std::string& error) {
    publicOrigin_ = settings.publicOrigin;
    token_.clear();
    if (!settings.tokenFile.empty()) return readTokenFile(settings.tokenFile, token_, error);
    bool asked = settings.tokenAsked || !publicOrigin_.empty() || !isLoopbackAddress(address);
    return !asked || makeToken(token_, error);
}

bool CanvasAccess::letsIn(const std::string& cookie, const std::string& authorization,
                          const std::string& queryToken) const {
    return token_.empty() ||
           sameText(tokenOfRequest(cookie, cookieName(), authorization, queryToken), token_);
}

// Browsers do not separate cookies by port, so the port in the name keeps two canvases on one host
// from overwriting each other's token.
std::string CanvasAccess::cookieName() const { return "canvas-token-" + std::to_string(port_); }

std::string CanvasAccess::cookie() const {
    // A browser returns a Secure cookie over https, so the mark is added just when the public
    // origin begins with that scheme.
    bool secure = publicOrigin_.compare(0, 8, "https://") == 0;
    return cookieName() + "=" + token_ + "; Path=/api/; HttpOnly; SameSite=Strict" +
           (secure ? "; Secure" : "");
}
