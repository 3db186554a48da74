// One request on an accepted connection: reading it in receive passes and
// the reply to the route of its path, sent whole. What the request's text
// says is read by text/RequestReading.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "XServer.h"
#include "basis/MarkupText.h"
#include "fundor/JException.h"
#include "pictel/JComponent.h"
#include "text/JsonText.h"
#include "text/RequestReading.h"
#include "text/SetQuery.h"

namespace {

// One receive pass takes at most this many bytes.
constexpr int receiveBufferSize = 10000;
// A chunk is kept only while the request text stays below this length.
constexpr size_t requestTextLimit = 5000;
// A request that has not ended when this pass begins is given up.
constexpr int receivePassLimit = 400;

constexpr char helpHead[] =
    "nothing requested: i ==> requests ints, r ==> requests reals, s ==> requests strings<br>"
    "Requested URL was '";
constexpr char helpTail[] = "'<br>";

constexpr char pageStatus[] = "HTTP/1.1 200 OK\r\nContent-Length: ";
// The server keeps no connection: each reply says so as its last header line.
constexpr char pageHeadersEnd[] = "\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n";
constexpr char noCacheBlock[] =
    "<META HTTP-EQUIV=\"Cache-Control\" CONTENT=\"no-cache\"> \n"
    "<META HTTP-EQUIV=\"Pragma\" CONTENT=\"no-cache\"> \n"
    "<meta http-equiv=\"expires\" content=\"FRI, 13 APR 1999 01:00:00 GMT\"> ";
static_assert(sizeof noCacheBlock - 1 == 169, "the no-cache block is 169 bytes");

constexpr char xmlRpcHead[] =
    "HTTP/1.1 200 OK\r\n"
    "Transfer-Encoding: chunked\r\n"
    "Content-Type: text/xml\r\n"
    "Connection: close\r\n\r\n"
    "7c\r\n";
constexpr char xmlRpcBody[] =
    "<?xml version=\"1.0\"?>\n"
    "<methodResponse>\n"
    "<params>\n<param><value><string></string></value></param>\n"
    "</params>\n"
    "</methodResponse>\n";
static_assert(sizeof xmlRpcBody - 1 == 0x7c, "the chunk size line says 7c");
// The chunk's end, then the last chunk of the chunked transfer coding.
constexpr char xmlRpcTail[] = "\r\n0\r\n\r\n";

constexpr char valuesSetReply[] = "values set";

// One value as printf's format gives it, whatever its length.
template <typename Value>
void appendFormatted(std::string& out, const char* format, Value value) {
    int length = std::snprintf(nullptr, 0, format, value);
    if (length <= 0) return;
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(length) + 1);
    std::snprintf(&out[at], static_cast<size_t>(length) + 1, format, value);
    out.resize(at + static_cast<size_t>(length));
}

// The input values, copied at one moment so that a list shows no half-written value.
struct InputValues {
    int ints[XServer::inputValueCount];
    double reals[XServer::inputValueCount];
    std::string strings[XServer::inputValueCount];
};

void appendIntegers(std::string& out, const InputValues& values) {
    for (int k = 0; k < XServer::inputValueCount; ++k) {
        if (k > 0) out += ',';
        appendFormatted(out, "%d", values.ints[k]);
    }
}

void appendReals(std::string& out, const InputValues& values) {
    for (int k = 0; k < XServer::inputValueCount; ++k) {
        if (k > 0) out += ',';
        appendFormatted(out, "%f", values.reals[k]);
    }
}

void appendStrings(std::string& out, const InputValues& values) {
    for (int k = 0; k < XServer::inputValueCount; ++k) {
        if (k > 0) out += ',';
        out += values.strings[k];
    }
}

}  // namespace

using xservertext::Route;

bool XServer::requestComplete(const char* text) { return xservertext::requestComplete(text); }

JString XServer::extractRequestedUrl(const char* chunk) { return JString(xservertext::requestedPath(chunk)); }

std::string XServer::replyTo(Route route, const JString& path) {
    std::string reply;
    switch (route) {
        case Route::page: {
            // expandTemplate writes htmlPage whole under valueLock and lets
            // it go before it writes to the debug log; the copy takes a whole
            // page, this one or one that the host's thread expanded meanwhile.
            expandTemplate();
            std::string page;
            {
                std::lock_guard<JCriticalSection> hold(valueLock);
                page.assign(htmlPage, strnlen(htmlPage, templateSize));
            }
            bool noCache = disableBrowserCaching;
            size_t bodyLength = page.size() + (noCache ? sizeof noCacheBlock - 1 : 0);
            reply = pageStatus + std::to_string(bodyLength) + pageHeadersEnd;
            if (noCache) reply += noCacheBlock;
            reply += page;
            return reply;
        }
        case Route::xmlRpc:
            return std::string(xmlRpcHead) + xmlRpcBody + xmlRpcTail;
        case Route::setValues:
            applySetRequest();
            return valuesSetReply;
        case Route::json:
            return valuesJsonReply(path.str());
        case Route::help:
            // The path goes back to the client inside HTML, and it comes from the network.
            return helpHead + escapedForMarkup(path.str()) + helpTail;
        case Route::integers:
        case Route::reals:
        case Route::strings:
        case Route::allValues:
            break;
    }

    InputValues values;
    {
        std::lock_guard<JCriticalSection> hold(valueLock);
        for (int k = 0; k < inputValueCount; ++k) {
            values.ints[k] = inputInts[k];
            values.reals[k] = inputReals[k];
            values.strings[k] = inputStrings[k].str();
        }
    }
    if (route == Route::integers || route == Route::allValues) appendIntegers(reply, values);
    if (route == Route::allValues) reply += ',';
    if (route == Route::reals || route == Route::allValues) appendReals(reply, values);
    if (route == Route::allValues) reply += ',';
    if (route == Route::strings || route == Route::allValues) appendStrings(reply, values);
    return reply;
}

std::string XServer::valuesJsonReply(std::string_view path) {
    if (path.size() > xservertext::jsonQueryPrefix.size())
        for (const xservertext::SetAssignment& assignment :
             xservertext::parseQuery(path.substr(xservertext::jsonQueryPrefix.size())))
            assign(assignment);

    xservertext::ValueLists inputs, outputs;
    {
        std::lock_guard<JCriticalSection> hold(valueLock);
        inputs.ints.assign(std::begin(inputInts), std::end(inputInts));
        inputs.reals.assign(std::begin(inputReals), std::end(inputReals));
        for (const JString& text : inputStrings) inputs.strings.push_back(text.str());
        const int shown = std::max(0, std::min(numberOutputValues.load(), int{outputValueCount}));
        outputs.ints.assign(outputInts, outputInts + shown);
        outputs.reals.assign(outputReals, outputReals + shown);
        for (int k = 0; k < shown; ++k) outputs.strings.push_back(outputStrings[k].str());
    }
    return xservertext::jsonReply(xservertext::valuesJson(inputs, outputs));
}

XServer::RequestRead XServer::readRequest(JString& path) {
    int receiveRounds = 0;
    std::string requestBuffer;
    xservertext::ReceivedRequest request;
    std::array<char, receiveBufferSize + 1> chunk;
    bool anyByteArrived = false;
    // A request is answered only once it has ended: at its blank line, or
    // when the client closed its side after sending it. One cut off by the
    // pass limit, a stop or a reset is neither applied nor answered. Until
    // the reading comes to something else, it stands cut off.
    RequestRead read = RequestRead::cutOff;
    try {
        while (read == RequestRead::cutOff && serverState == serving) {
            int handle = outputStream;
            if (++receiveRounds == receivePassLimit) break;
            serverTrace("socketHandle is ", std::to_string(handle));
            int received = JSocket::recv(handle, chunk.data(), receiveBufferSize, 0);
            serverTrace("got result");
            if (received > 0) {
                chunk[static_cast<size_t>(received)] = '\0';
                serverTrace("requestedURL is:");
                serverTrace(extractRequestedUrl(chunk.data()).str());
                request.take(std::string_view(chunk.data(), static_cast<size_t>(received)));
                anyByteArrived = true;
                // Whole before any stop: from here on a stop lets its answer
                // go out, also one that the trigger below delivers.
                const bool whole = request.complete() && serverSwitch.replyStarts();
                broadcast(requestTriggerOutput);
                requestSeen = true;
                if (requestBuffer.size() + static_cast<size_t>(received) < requestTextLimit)
                    requestBuffer += chunk.data();
                serverTrace("dataBuf now: ", requestBuffer);
                if (whole) read = RequestRead::ended;
            }
            if (received == SOCKET_ERROR) {
                serverTrace("-1");
                read = RequestRead::receiveFailed;
            }
            if (received == 0) {
                serverTrace("z result");
                // A connection that brought no byte has nothing to answer:
                // an earlier request's path must not be answered again.
                read = anyByteArrived ? RequestRead::clientEnded : RequestRead::nothingArrived;
            }
        }
    } catch (JException* e) {
        JComponent::debug(JString("input stream thread got exception"));
        delete e;
        return RequestRead::failed;
    }
    if (read == RequestRead::ended || read == RequestRead::clientEnded)
        path = extractRequestedUrl(request.firstLine().c_str());
    return read;
}

XServer::ReplySent XServer::replyToRequest(const JString& path) {
    std::string reply;
    try {
        {
            std::lock_guard<JCriticalSection> hold(valueLock);
            requestedUrl = path;
        }
        // The "/set?" query and the page expansion deliver into the patch,
        // which may throw as the reading may.
        reply = replyTo(xservertext::routeOf(path.str()), path);
    } catch (JException* e) {
        JComponent::debug(JString("input stream thread got exception"));
        delete e;
        return ReplySent::failed;
    }

    int handle = outputStream;
    serverTrace(reply);
    int sent = JSocket::send(handle, reply.data(), static_cast<int>(reply.size()), 0);
    serverTrace("send result is ", std::to_string(sent));
    return sent == SOCKET_ERROR ? ReplySent::sendFailed : ReplySent::sent;
}
