// The module object: defaults, saved settings, the property sheet and copies.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "../XServer.h"
#include "fundor/JPersistence.h"
#include "hostside/JModuleHostSide.h"
#include "tarnel/JPatch.h"
#include "tarnel/JProperty.h"
#include "testing/HostOnlyCalls.h"
#include "testing/LoopbackClient.h"
#include "testing/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

// Keeps the order of the entries, so a comparison with an expected list checks the order in which
// the settings were saved as well as their names.
std::vector<std::string> keysOf(const JOutputStream& out) {
    std::vector<std::string> keys;
    for (const auto& entry : out.entries()) keys.push_back(entry.first);
    return keys;
}

// A module restored from the given saved lines, as the host loads a patch.
std::unique_ptr<XServer> loadedFrom(const std::string& lines) {
    // Text that cannot be parsed fails the calling test with the parser's message, but a module is
    // still made and returned, so the caller can go on without a null check. An empty string
    // leaves the dictionary without keys, which is how the test of missing keys uses it.
    JDictionary in;
    std::string error;
    EXPECT_TRUE(in.putLines(lines, "saved", error)) << error;
    auto module = std::make_unique<XServer>();
    loadContent(*module, in);
    return module;
}

// The caller owns what clone() returns, so it is wrapped at once. The cast gives null if the clone
// is of another type than XServer.
std::unique_ptr<XServer> cloneOf(const XServer& module) {
    return std::unique_ptr<XServer>(dynamic_cast<XServer*>(module.clone()));
}

// How long ask waits for the whole reply.
constexpr auto replyTimeout = 5s;

// One request on a new connection; the whole reply, up to the server's close.
std::string ask(int port, const std::string& request) {
    // Makes a single attempt to connect, without waiting for a listener, so the server must
    // already be listening. A failed attempt gives a text that no expected reply equals, and the
    // caller's comparison then shows the reason.
    LoopbackClient client(port);
    if (!client.connected()) return "no connection";
    client.send(request);
    return client.receiveAll(replyTimeout).text;
}

}  // namespace

// The count of 32 inputs is made up of input 0, which switches the server, input 1, which takes
// the template, and ten each of integers, reals and strings from input 2 on.
TEST(XServerModule, aNewModuleHasTheDefaultSettingsAndEmptyValues) {
    XServer module;
    EXPECT_STREQ(module.className(), "XServer");
    EXPECT_EQ(module.port, 80);
    EXPECT_EQ(module.numberOutputValues, 1);
    EXPECT_EQ(module.htmlRefreshInterval, 0);
    EXPECT_TRUE(module.synchOutputsWithInputs);
    EXPECT_FALSE(module.debug);
    EXPECT_FALSE(module.disableBrowserCaching);
    EXPECT_FALSE(module.requestSeen);
    EXPECT_EQ(module.serverState, XServer::stopped);
    EXPECT_EQ(module.threadRunning, 0);
    EXPECT_EQ(module.inputCount, 32);
    EXPECT_EQ(module.outputCount, 31);
    for (int k = 0; k < XServer::inputValueCount; ++k) {
        EXPECT_EQ(module.inputInts[k], 0);
        EXPECT_EQ(module.inputReals[k], 0.0);
        EXPECT_EQ(module.inputStrings[k], "");
    }
    for (int k = 0; k < XServer::outputValueCount; ++k) {
        EXPECT_EQ(module.outputInts[k], 0);
        EXPECT_EQ(module.outputReals[k], 0.0);
        EXPECT_EQ(module.outputStrings[k], "");
    }
    // A page asked for before any template is empty.
    module.expandTemplate();
    EXPECT_STREQ(module.htmlPage, "");
}

// The module is made from its class name alone and comes back as a JObject, so the cast is what
// proves its real type. The port and the input count show that the usual construction has run.
TEST(XServerModule, theRegistryMakesNewXServerModules) {
    std::unique_ptr<JObject> made = JObject::create("XServer");
    ASSERT_NE(made, nullptr);
    auto* module = dynamic_cast<XServer*>(made.get());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->port, 80);
    EXPECT_EQ(module->inputCount, 32);
}

// Each setting is given a value other than its default, for example synchOutputsWithInputs off and
// debug on. A setting that was not saved or not loaded would therefore show up as a difference in
// the second module.
TEST(XServerModule, savingAndLoadingKeepsAllSixSettings) {
    XServer saved;
    saved.port = 8080;
    saved.numberOutputValues = 7;
    saved.htmlRefreshInterval = 500;
    saved.debug = true;
    saved.synchOutputsWithInputs = false;
    saved.disableBrowserCaching = true;
    JOutputStream out;
    saveContent(saved, out);
    EXPECT_EQ(keysOf(out),
              (std::vector<std::string>{"port", "numberOutputValues", "htmlRefreshInterval", "debug",
                                        "synchOutputsWithInputs", "disableBrowserCaching"}));

    JDictionary in;
    in.putAll(out);
    XServer loaded;
    loadContent(loaded, in);
    EXPECT_EQ(loaded.port, 8080);
    EXPECT_EQ(loaded.numberOutputValues, 7);
    EXPECT_EQ(loaded.htmlRefreshInterval, 500);
    EXPECT_TRUE(loaded.debug);
    EXPECT_FALSE(loaded.synchOutputsWithInputs);
    EXPECT_TRUE(loaded.disableBrowserCaching);
}

// A number of triples below 1 becomes 1, but there is no upper limit on loading: 250 stays,
// although the property sheet ends at 100. An interval outside 0 to 30000 becomes 0 and is not
// moved to the nearest limit, so 30000 stays and 30001 gives 0. The port is taken as it is, even
// when it is negative.
TEST(XServerModule, loadingCorrectsOnlyTheNumberOfTriplesAndTheRefreshInterval) {
    struct Case {
        const char* saved;
        int port, numberOutputValues, htmlRefreshInterval;
    };
    const Case cases[] = {
        {"numberOutputValues 0\nhtmlRefreshInterval 30000\nport 81", 81, 1, 30000},
        {"numberOutputValues -5\nhtmlRefreshInterval 30001\nport 70000", 70000, 1, 0},
        {"numberOutputValues 250\nhtmlRefreshInterval -1\nport -3", -3, 250, 0},
        {"numberOutputValues 100\nhtmlRefreshInterval 0\nport 10000", 10000, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        auto module = loadedFrom(c.saved);
        EXPECT_EQ(module->port, c.port);
        EXPECT_EQ(module->numberOutputValues, c.numberOutputValues);
        EXPECT_EQ(module->htmlRefreshInterval, c.htmlRefreshInterval);
    }
}

// Loading does not fall back on the constructor's defaults. The port becomes 0 and not 80, and
// synchOutputsWithInputs goes from on to off. The number of triples is also read as 0, but the
// correction on loading then raises it to 1.
TEST(XServerModule, aMissingKeyLoadsAsZeroThroughTheLoadRules) {
    auto module = loadedFrom("");
    EXPECT_EQ(module->port, 0);
    EXPECT_EQ(module->numberOutputValues, 1);
    EXPECT_EQ(module->htmlRefreshInterval, 0);
    EXPECT_FALSE(module->synchOutputsWithInputs);
    EXPECT_FALSE(module->debug);
    EXPECT_FALSE(module->disableBrowserCaching);

    // A switch is on for any value other than 0, negative ones included.
    auto switchesOn = loadedFrom("debug 1\nsynchOutputsWithInputs -2\ndisableBrowserCaching 7");
    EXPECT_TRUE(switchesOn->debug);
    EXPECT_TRUE(switchesOn->synchOutputsWithInputs);
    EXPECT_TRUE(switchesOn->disableBrowserCaching);
}

TEST(XServerModule, thePropertySheetListsTheSixSettingsAfterTheHostsOwn) {
    XServer module;
    module.port = 8080;
    module.debug = true;
    module.numberOutputValues = 4;
    module.htmlRefreshInterval = 250;
    // The qualified call asks the base class for its own list, so the test doesn't depend on how
    // many properties the host has.
    const int hostCount = module.JModuleObj::getProperties().size();
    JArray properties = module.getProperties();
    ASSERT_EQ(properties.size(), hostCount + 6);

    struct Expected {
        const char* name;
        bool isSwitch;
        int value, lowest, highest;
    };
    // This is the order on the sheet, which differs from the saved order: disableBrowserCaching is
    // second here and last there. The limits are compared for numbers only; a switch is checked by
    // its value and its labels.
    const Expected expected[] = {
        {"port", false, 8080, 80, 10000},
        {"disableBrowserCaching", true, 0, 0, 1},
        {"numberOutputValues", false, 4, 1, 100},
        {"htmlRefreshInterval", false, 250, 0, 30000},
        {"debug", true, 1, 0, 1},
        {"synchOutputsWithInputs", true, 1, 0, 1},
    };
    for (int n = 0; n < 6; ++n) {
        const Expected& e = expected[n];
        SCOPED_TRACE(e.name);
        // A cast to a reference throws when the type is wrong, so an entry that is no JProperty
        // ends the test here.
        auto& property = dynamic_cast<JProperty&>(properties[hostCount + n]);
        EXPECT_EQ(property.getName(), e.name);
        if (e.isSwitch) {
            auto* choice = dynamic_cast<JIntegerListProperty*>(&property);
            ASSERT_NE(choice, nullptr);
            EXPECT_EQ(choice->value, e.value);
            ASSERT_EQ(choice->labels.size(), 2);
            EXPECT_EQ(dynamic_cast<JString&>(choice->labels[1]), "yes");
        } else {
            auto* number = dynamic_cast<JIntegerProperty*>(&property);
            ASSERT_NE(number, nullptr);
            EXPECT_EQ(number->value, e.value);
            EXPECT_EQ(number->minimum, e.lowest);
            EXPECT_EQ(number->maximum, e.highest);
        }
    }
}

// The limits in a property are not applied when it is stored: port 5 stays below its minimum of
// 80, and 300 triples stay above the maximum of 100. The result tells whether the property was
// recognised, not whether its value was in range.
TEST(XServerModule, anEditedSettingIsStoredUncheckedAndRepainted) {
    XServer module;
    // Repaints are counted from here, since making the module may already have caused some.
    int repaints = hostSide(module).repaintCount();

    JIntegerProperty port("port", 5, 80, 10000);
    EXPECT_TRUE(module.updateProperty(port));
    EXPECT_EQ(module.port, 5);
    EXPECT_EQ(hostSide(module).repaintCount(), ++repaints);

    JIntegerListProperty caching("disableBrowserCaching", 1, JArray(JIntegerListProperty::booleanTag));
    EXPECT_TRUE(module.updateProperty(caching));
    EXPECT_TRUE(module.disableBrowserCaching);
    JIntegerListProperty synch("synchOutputsWithInputs", 0, JArray(JIntegerListProperty::booleanTag));
    EXPECT_TRUE(module.updateProperty(synch));
    EXPECT_FALSE(module.synchOutputsWithInputs);
    JIntegerProperty triples("numberOutputValues", 300, 1, 100);
    EXPECT_TRUE(module.updateProperty(triples));
    EXPECT_EQ(module.numberOutputValues, 300);
    // One repaint for each of the three edits since the last check.
    repaints += 3;
    EXPECT_EQ(hostSide(module).repaintCount(), repaints);

    // The host's own properties are the host's.
    JIntegerProperty width("width", 333, 1, 100000);
    EXPECT_TRUE(module.updateProperty(width));
    EXPECT_EQ(module.width, 333);
    ++repaints;

    // An unknown name, or a known name with the wrong kind of property, is refused: the result is
    // false, the port stays 5 and no repaint is added.
    JIntegerProperty unknown("colour", 1, 0, 1);
    EXPECT_FALSE(module.updateProperty(unknown));
    JStringProperty wrongKind("port", "8080");
    EXPECT_FALSE(module.updateProperty(wrongKind));
    EXPECT_EQ(module.port, 5);
    EXPECT_EQ(hostSide(module).repaintCount(), repaints);
}

TEST(XServerModule, aCloneCarriesSettingsValuesRequestPathAndCompiledTemplate) {
    auto source = std::make_unique<XServer>();
    source->port = 8123;
    source->numberOutputValues = 3;
    source->htmlRefreshInterval = 900;
    source->debug = true;
    source->disableBrowserCaching = true;
    source->synchOutputsWithInputs = false;
    source->requestSeen = true;
    source->inputInts[9] = 19;
    source->inputReals[0] = 0.5;
    source->inputStrings[4] = "in";
    source->outputInts[2] = 42;
    source->outputReals[2] = 2.5;
    source->outputStrings[2] = "ok";
    source->requestedUrl = "/set?i2=42";
    // The values are set before the template is sent. In the compiled format each placeholder
    // becomes %s, numbers too, because values go in as text: 2.5 appears as 2.500000. The plain
    // percent sign is doubled so that formatting gives back a single one.
    JPatch::send(*source, 1, std::string("i=$i2 r=$r2 s=$s2 100%"));

    auto copy = cloneOf(*source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->port, 8123);
    EXPECT_EQ(copy->numberOutputValues, 3);
    EXPECT_EQ(copy->htmlRefreshInterval, 900);
    EXPECT_TRUE(copy->debug);
    EXPECT_TRUE(copy->disableBrowserCaching);
    EXPECT_FALSE(copy->synchOutputsWithInputs);
    EXPECT_TRUE(copy->requestSeen);
    EXPECT_EQ(copy->inputInts[9], 19);
    EXPECT_EQ(copy->inputReals[0], 0.5);
    EXPECT_EQ(copy->inputStrings[4], "in");
    EXPECT_EQ(copy->outputInts[2], 42);
    EXPECT_EQ(copy->outputReals[2], 2.5);
    EXPECT_EQ(copy->outputStrings[2], "ok");
    EXPECT_EQ(copy->requestedUrl, "/set?i2=42");
    EXPECT_EQ(copy->templateText, "i=$i2 r=$r2 s=$s2 100%");
    EXPECT_STREQ(copy->templateFormat, "i=%s r=%s s=%s 100%%");
    EXPECT_STREQ(copy->htmlPage, "i=42 r=2.500000 s=ok 100%");

    // Only the copy's value changes before the page is made again. If the copy's compiled template
    // still reached into the source, the page would show 42 and not 7.
    copy->outputInts[2] = 7;
    copy->expandTemplate();
    EXPECT_STREQ(copy->htmlPage, "i=7 r=2.500000 s=ok 100%");
    copy.reset();

    // The copy is gone by now. Expanding the source's template again would go wrong if the two had
    // shared buffers that the copy's end released.
    EXPECT_EQ(source->outputInts[2], 42);
    EXPECT_EQ(source->requestedUrl, "/set?i2=42");
    source->expandTemplate();
    EXPECT_STREQ(source->htmlPage, "i=42 r=2.500000 s=ok 100%");
}

TEST(XServerModule, aCopyOfAServingModuleIsStoppedAndItsEndLeavesTheSourceServing) {
    XServer source;
    const int port = freePort();
    JIntegerProperty portSetting("port", port, 80, 10000);
    // The port is set the way an edit on the property sheet sets it.
    source.updateProperty(portSetting);
    // Input 2 is the first integer. Its value 5 later tells the source's reply from that of a
    // module with empty values.
    JPatch::send(source, 2, 5);
    JPatch::send(source, 0, 1);
    ASSERT_TRUE(waitUntil([&] { return source.serverState == XServer::waitingForClient; }, 5s));

    // The copy holds empty handles and no server: it is stopped, and its
    // own readInput would start it.
    auto copy = cloneOf(source);
    EXPECT_EQ(copy->serverState, XServer::stopped);
    EXPECT_FALSE(copy->acceptPending);
    EXPECT_FALSE(copy->serverSocket.isOpen());
    EXPECT_FALSE(copy->serverThread.isRunning());
    EXPECT_EQ(copy->inputInts[0], 5);

    // The copy is destroyed on another thread so that the wait for it can have a limit. The future
    // from std::async blocks in its own destructor until the task ends, so a copy that hangs has
    // to be let go before the assertion leaves the test, or the test would never return.
    auto destroyed = std::async(std::launch::async, [&] { copy.reset(); });
    const bool returned = destroyed.wait_for(5s) == std::future_status::ready;
    // A copy that waits for the source's thread is let go by the source's stop.
    if (!returned) source.close();
    ASSERT_TRUE(returned) << "destroying the copy waited for the source's thread";

    // A reply with the source's own value shows that its listener and thread outlived the copy.
    EXPECT_EQ(ask(port, "GET /i HTTP/1.0\r\n\r\n"), "5,0,0,0,0,0,0,0,0,0");
    // The state is checked without waiting, since the stop is complete when the send returns.
    JPatch::send(source, 0, 0);
    EXPECT_EQ(source.serverState, XServer::stopped);
}

// The result belongs to the caller, who frees it as an array. A null text gives an empty string on
// the heap and not null, so the result can be read and freed in the same way in both cases.
TEST(XServerModule, duplicateStringGivesAHeapCopyOfTheText) {
    const char text[] = "page text";
    std::unique_ptr<char[]> copy(XServer::duplicateString(text));
    EXPECT_STREQ(copy.get(), "page text");
    EXPECT_NE(copy.get(), text);
    std::unique_ptr<char[]> empty(XServer::duplicateString(nullptr));
    EXPECT_STREQ(empty.get(), "");
}
