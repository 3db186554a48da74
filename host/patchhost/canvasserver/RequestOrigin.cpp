/*
 * Judges a request by the text of its headers: isOwnRequest checks the Host by its name without
 * the port, then the Origin by its whole text, and isFromAnotherPage reads Sec-Fetch-Site. A
 * header that is absent passes its check.
 */
#include "canvasserver/RequestOrigin.h"

#include <arpa/inet.h>

namespace {

// The host part of HOST[:PORT], brackets of an IPv6 address taken off.
std::string hostName(const std::string& host) {
    if (!host.empty() && host.front() == '[') return host.substr(1, host.find(']') - 1);
    // Without a colon rfind gives npos and the whole text stays, so localhost:8080 and localhost
    // both give localhost.
    return host.substr(0, host.rfind(':'));
}

bool isAddressOrLocalhost(const std::string& name) {
    unsigned char address[16];
    return name == "localhost" || inet_pton(AF_INET, name.c_str(), address) == 1 ||
           inet_pton(AF_INET6, name.c_str(), address) == 1;
}

// The HOST[:PORT] of SCHEME://HOST[:PORT], or empty.
std::string hostOfOrigin(const std::string& origin) {
    size_t at = origin.find("://");
    return at == std::string::npos ? std::string() : origin.substr(at + 3);
}

}  // namespace

bool isOwnRequest(const std::string& host, const std::string& origin, const std::string& publicOrigin,
                  std::string& reason) {
    bool isPublicName = !publicOrigin.empty() && hostName(host) == hostName(hostOfOrigin(publicOrigin));
    if (!host.empty() && !isPublicName && !isAddressOrLocalhost(hostName(host))) {
        reason = "the canvas answers to its address or localhost, not to '" + host + "'";
        return false;
    }
    if (!origin.empty() && origin != "http://" + host && origin != publicOrigin) {
        reason = "a page of '" + origin + "' may not use the canvas";
        return false;
    }
    return true;
}

bool isFromAnotherPage(const std::string& fetchSite) {
    return !fetchSite.empty() && fetchSite != "same-origin" && fetchSite != "none";
}
