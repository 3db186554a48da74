// The module object: construction, copying, registration, the saved
// settings and the property sheet.
#include "XServer.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "XServerPinTable.h"
#include "fundor/JPersistence.h"
#include "tarnel/JProperty.h"

namespace {

constexpr int defaultPort = 80;
constexpr int defaultNumberOutputValues = 1;

// The ranges that the property sheet offers; a load corrects only the
// number of value triples (raised to the lowest) and the refresh interval.
constexpr int lowestPort = 80;
constexpr int highestPort = 10000;
constexpr int lowestNumberOutputValues = 1;
constexpr int highestNumberOutputValues = XServer::outputValueCount;
constexpr int lowestHtmlRefreshInterval = 0;
constexpr int highestHtmlRefreshInterval = 30000;

// One setting of the property sheet: a switch shows as yes/no, a number
// with its range.
struct Setting {
    const char* name;
    bool isSwitch;
    int lowest;
    int highest;
    int (*get)(const XServer&);
    void (*set)(XServer&, int);
};

// In the order of the property sheet, which updateProperty also follows.
const Setting settings[] = {
    {"port", false, lowestPort, highestPort, [](const XServer& m) { return m.port; },
     [](XServer& m, int value) { m.port = value; }},
    {"disableBrowserCaching", true, 0, 1, [](const XServer& m) { return int(m.disableBrowserCaching); },
     [](XServer& m, int value) { m.disableBrowserCaching = value != 0; }},
    {"numberOutputValues", false, lowestNumberOutputValues, highestNumberOutputValues,
     [](const XServer& m) { return m.numberOutputValues; },
     [](XServer& m, int value) { m.numberOutputValues = value; }},
    {"htmlRefreshInterval", false, lowestHtmlRefreshInterval, highestHtmlRefreshInterval,
     [](const XServer& m) { return m.htmlRefreshInterval; },
     [](XServer& m, int value) { m.htmlRefreshInterval = value; }},
    {"debug", true, 0, 1, [](const XServer& m) { return int(m.debug); },
     [](XServer& m, int value) { m.debug = value != 0; }},
    {"synchOutputsWithInputs", true, 0, 1, [](const XServer& m) { return int(m.synchOutputsWithInputs); },
     [](XServer& m, int value) { m.synchOutputsWithInputs = value != 0; }},
};

// The value of an edited number or switch; false for a property of another kind.
bool integerValueOf(JProperty& property, int& value) {
    if (auto* number = dynamic_cast<JIntegerProperty*>(&property)) {
        value = number->value;
        return true;
    }
    if (auto* choice = dynamic_cast<JIntegerListProperty*>(&property)) {
        value = choice->value;
        return true;
    }
    return false;
}

REGISTER_MODULE(XServer);

}  // namespace

XServer::XServer() {
    disableBrowserCaching = false;
    port = defaultPort;
    inputCount = xserverpins::inputPinCount;
    outputCount = xserverpins::offeredOutputCount;
    numberOutputValues = defaultNumberOutputValues;
    htmlRefreshInterval = 0;
    requestSeen = false;
    synchOutputsWithInputs = true;
    debug = false;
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
    numberOutputValues = other.numberOutputValues;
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

void XServer::writeContent(JOutputStream& out) {
    JAddObj::writeContent(out);
    putInteger(out, "port", port);
    putInteger(out, "numberOutputValues", numberOutputValues);
    putInteger(out, "htmlRefreshInterval", htmlRefreshInterval);
    putInteger(out, "debug", debug ? 1 : 0);
    putInteger(out, "synchOutputsWithInputs", synchOutputsWithInputs ? 1 : 0);
    putInteger(out, "disableBrowserCaching", disableBrowserCaching ? 1 : 0);
}

void XServer::readContent(JDictionary& in) {
    JAddObj::readContent(in);
    // A missing key reads as 0.
    const int loadedPort = getInteger(in, "port", 0);
    const bool loadedDebug = getInteger(in, "debug", 0) != 0;
    const bool loadedSynch = getInteger(in, "synchOutputsWithInputs", 0) != 0;
    const bool loadedCaching = getInteger(in, "disableBrowserCaching", 0) != 0;
    const int loadedTriples = getInteger(in, "numberOutputValues", 0);
    const int loadedInterval = getInteger(in, "htmlRefreshInterval", 0);

    std::lock_guard<JCriticalSection> hold(valueLock);
    port = loadedPort;
    debug = loadedDebug;
    synchOutputsWithInputs = loadedSynch;
    disableBrowserCaching = loadedCaching;
    numberOutputValues = std::max(loadedTriples, lowestNumberOutputValues);
    const bool intervalInRange =
        loadedInterval >= lowestHtmlRefreshInterval && loadedInterval <= highestHtmlRefreshInterval;
    htmlRefreshInterval = intervalInRange ? loadedInterval : lowestHtmlRefreshInterval;
}

JArray XServer::getProperties() {
    JArray properties = JModuleObj::getProperties();
    for (const Setting& setting : settings) {
        if (setting.isSwitch) {
            properties.append(JIntegerListProperty(setting.name, setting.get(*this),
                                                   JArray(JIntegerListProperty::booleanTag)));
        } else {
            properties.append(
                JIntegerProperty(setting.name, setting.get(*this), setting.lowest, setting.highest));
        }
    }
    return properties;
}

bool XServer::updateProperty(JProperty& property) {
    if (JModuleObj::updateProperty(property)) return true;
    const JString name = property.getName();
    const Setting* setting = std::find_if(std::begin(settings), std::end(settings),
                                          [&](const Setting& s) { return name == s.name; });
    int value = 0;
    if (setting == std::end(settings) || !integerValueOf(property, value)) return false;
    {
        std::lock_guard<JCriticalSection> hold(valueLock);
        setting->set(*this, value);
    }
    repaint();
    return true;
}

char* XServer::duplicateString(const char* text) {
    if (!text) text = "";
    const size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}
