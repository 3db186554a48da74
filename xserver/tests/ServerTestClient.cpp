/*
 * Sends one request on a fresh connection once the port listens, and returns only the text, not
 * whether the server closed.
 */
#include "ServerTestClient.h"

#include "testing/LoopbackClient.h"

namespace servertest {

std::string replyTo(int port, const std::string& request) {
    LoopbackClient connection = LoopbackClient::whenListening(port, defaultTimeout);
    connection.send(request);
    return connection.receiveAll(defaultTimeout).text;
}

std::string requestLine(const std::string& path) { return "GET " + path + " HTTP/1.0\r\n\r\n"; }

}  // namespace servertest
