// The module object: construction, copying, registration, the saved
// settings and the property sheet.
#include "XServer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

#include "XServerPinTable.h"

namespace {

constexpr int defaultPort = 80;
constexpr int defaultNumberOutputValues = 1;

// The ranges that the property sheet offers.
constexpr int lowestPort = 80;
constexpr int highestPort = 10000;
constexpr int lowestNumberOutputValues = 1;
constexpr int highestNumberOutputValues = XServer::outputValueCount;
constexpr int lowestHtmlRefreshInterval = 0;
constexpr int highestHtmlRefreshInterval = 30000;

// The six settings, in the order of the property sheet; a missing key
// reads as 0. A load takes the port as written, raises a number of triples
// below the lowest to the default (there is no upper bound on load) and sets
// a refresh interval out of range to the default.
std::vector<JSetting> settings() {
    return {
        JSetting::integer("port", &XServer::port, defaultPort, lowestPort, highestPort)
            .savedWithin(INT_MIN, INT_MAX)
            .whenMissing(0),
        JSetting::yesNo("disableBrowserCaching", &XServer::disableBrowserCaching, false).whenMissing(0),
        JSetting::integer("numberOutputValues", &XServer::numberOutputValues, defaultNumberOutputValues,
                          lowestNumberOutputValues, highestNumberOutputValues)
            .savedWithin(lowestNumberOutputValues, INT_MAX)
            .whenMissing(0),
        JSetting::integer("htmlRefreshInterval", &XServer::htmlRefreshInterval, lowestHtmlRefreshInterval,
                          lowestHtmlRefreshInterval, highestHtmlRefreshInterval)
            .whenMissing(0),
        JSetting::yesNo("debug", &XServer::debug, false).whenMissing(0),
        JSetting::yesNo("synchOutputsWithInputs", &XServer::synchOutputsWithInputs, true).whenMissing(0),
    };
}

// The order in which a module writes them.
const std::vector<std::string> savedOrder = {"port",  "numberOutputValues",     "htmlRefreshInterval",
                                             "debug", "synchOutputsWithInputs", "disableBrowserCaching"};

REGISTER_MODULE(XServer);

}  // namespace

XServer::XServer() {
    declarePins(xserverpins::inputPins(), xserverpins::outputPins());
    // The six settings take their defaults from here.
    declareSettings(settings(), savedOrder);
    // Every value output has a tag and a kind, yet only the first ones are offered.
    outputCount = xserverpins::offeredOutputCount;
    requestSeen = false;
    std::fill(std::begin(outputInts), std::end(outputInts), 0);
    std::fill(std::begin(outputReals), std::end(outputReals), 0.0);
    std::fill(std::begin(outputStrings), std::end(outputStrings), JString());
    std::fill(std::begin(inputInts), std::end(inputInts), 0);
    std::fill(std::begin(inputReals), std::end(inputReals), 0.0);
    std::fill(std::begin(inputStrings), std::end(inputStrings), JString());
    // The state that compileTemplate leaves for an empty template; the page
    // and the slots are set too, so that a copy never reads unset bytes.
    std::memset(templateFormat, 0, sizeof templateFormat);
    std::memset(htmlPage, 0, sizeof htmlPage);
    std::memset(variableText, 0, sizeof variableText);
    std::fill(std::begin(variableKind), std::end(variableKind), 0);
    std::fill(std::begin(variableIndex), std::end(variableIndex), 0);
    listenPort = 0;
}

XServer::XServer(const XServer& other) : XServer() { *this = other; }

XServer& XServer::operator=(const XServer& other) {
    if (this == &other) return *this;
    // What this module ran is replaced: its server stops first, as at its end.
    close();
    endServerThread();

    JAddObj::operator=(other);
    // The handles copy empty and each lock stays its own (the host's
    // assignments), so the copy never touches the source's sockets or waits
    // for its thread. They are assigned outside valueLock: replacing a
    // thread handle may wait.
    clientSocket = other.clientSocket;
    serverSocket = other.serverSocket;
    inputStream = other.inputStream;
    outputStream = other.outputStream;
    serverThread = other.serverThread;
    // With no thread and no socket of its own the copy is stopped (as
    // endServerThread left it), whatever its source is doing; its own
    // readInput starts it.
    requestSeen = other.requestSeen.load();
    serverSwitch.readInputIs(other.threadRunning);
    debug = other.debug.load();
    disableBrowserCaching = other.disableBrowserCaching.load();

    std::lock_guard<JCriticalSection> holdSource(other.valueLock);
    std::lock_guard<JCriticalSection> holdThis(valueLock);
    templateText = other.templateText;
    std::copy(std::begin(other.inputInts), std::end(other.inputInts), inputInts);
    std::copy(std::begin(other.inputReals), std::end(other.inputReals), inputReals);
    std::copy(std::begin(other.inputStrings), std::end(other.inputStrings), inputStrings);
    port = other.port;
    synchOutputsWithInputs = other.synchOutputsWithInputs;
    numberOutputValues = other.numberOutputValues.load();
    htmlRefreshInterval = other.htmlRefreshInterval;
    listenPort = other.listenPort;
    std::copy(std::begin(other.outputInts), std::end(other.outputInts), outputInts);
    std::copy(std::begin(other.outputReals), std::end(other.outputReals), outputReals);
    std::copy(std::begin(other.outputStrings), std::end(other.outputStrings), outputStrings);
    requestedUrl = other.requestedUrl;
    std::memcpy(templateFormat, other.templateFormat, sizeof templateFormat);
    std::memcpy(htmlPage, other.htmlPage, sizeof htmlPage);
    std::memcpy(variableText, other.variableText, sizeof variableText);
    std::copy(std::begin(other.variableKind), std::end(other.variableKind), variableKind);
    std::copy(std::begin(other.variableIndex), std::end(other.variableIndex), variableIndex);
    return *this;
}

XServer::~XServer() {
    close();
    // close() does nothing while the server is stopped, yet a thread may still
    // run then (after reset(), or after its listener failed); it uses the
    // members, so it must be gone before they are.
    endServerThread();
}

const char* XServer::className() const { return "XServer"; }

JObject* XServer::clone() const { return new XServer(*this); }

JString XServer::whereToConnect(const JString& address) {
    const std::string base = "http://" + address.str();
    return JString("Open " + base + "/h\n  or try: curl --http0.9 '" + base +
                   "/set?i0=42&r0=2.5&s0=hello'\n          curl --http0.9 " + base + "/a");
}

char* XServer::duplicateString(const char* text) {
    if (!text) text = "";
    const size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}
