// Pins and data exchange: names, kinds, links, and what leaves the outputs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../XServer.h"
#include "tarnel/JPatch.h"
#include "tarnel/JRecorder.h"
#include "testing/LoopbackClient.h"

namespace {

using Broadcasts = std::vector<JRecorder::Broadcast>;

// An XServer that records the starts and stops that readInput asks for,
// then makes them.
class SwitchRecorder : public XServer {
public:
    // The thread calls the module's virtual operations: it ends before this class goes.
    ~SwitchRecorder() override { endServerThread(); }
    // The call is noted before it is forwarded, so the list shows what was asked for in call
    // order, whatever the real start then does. The qualified call reaches the base version
    // instead of recursing.
    void startServer(int port) override {
        calls.push_back("start " + std::to_string(port));
        XServer::startServer(port);
    }
    void close() override {
        calls.push_back("close");
        XServer::close();
    }
    std::vector<std::string> calls;
};

// The patch takes ownership of the new module, so the returned reference is good only while the
// patch lives. The downcast holds because the module just added was made as an XServer.
XServer& addServer(JPatch& patch, const std::string& name) {
    std::string error;
    JModuleObj* module = patch.add(name, std::make_unique<XServer>(), error);
    EXPECT_NE(module, nullptr) << error;
    return static_cast<XServer&>(*module);
}

}  // namespace

TEST(XServerPins, inputsAndOutputsAreNamedAndTypedFromTheirTables) {
    enum Side { input, output };
    struct Case {
        Side side;
        int pin;
        const char* tag;
        int kind;
    };
    // Inputs sit in blocks of ten by kind: value n is on pin 2 + n for integers, 12 + n for reals
    // and 22 + n for strings. Outputs interleave the kinds: value n is on pin 3n, 3n + 1 or 3n +
    // 2, so real_99 is on 3 * 99 + 1 = 298.
    const Case cases[] = {
        {input, 0, "readInput", JIntegerData::id},
        {input, 1, "templateText", JStringData::id},
        {input, 2, "int_0", JIntegerData::id},
        {input, 11, "int_9", JIntegerData::id},
        {input, 12, "real_0", JRealData::id},
        {input, 21, "real_9", JRealData::id},
        {input, 22, "string_0", JStringData::id},
        {input, 31, "string_9", JStringData::id},
        // The outputs come in triples and end with requestTrigger.
        {output, 0, "int_0", JIntegerData::id},
        {output, 1, "real_0", JRealData::id},
        {output, 2, "string_0", JStringData::id},
        {output, 3, "int_1", JIntegerData::id},
        {output, 29, "string_9", JStringData::id},
        {output, 30, "int_10", JIntegerData::id},
        {output, 298, "real_99", JRealData::id},
        {output, 299, "string_99", JStringData::id},
        {output, 300, "requestTrigger", JIntegerData::id},
    };
    XServer module;
    for (const Case& c : cases) {
        SCOPED_TRACE((c.side == input ? "input " : "output ") + std::to_string(c.pin));
        EXPECT_EQ(c.side == input ? module.inputTag(c.pin) : module.outputTag(c.pin), c.tag);
        EXPECT_EQ(c.side == input ? module.inputType(c.pin) : module.outputType(c.pin), c.kind);
    }
    // The last pins are input 31 and output 300; one past them, or a negative pin, gives an empty
    // tag.
    EXPECT_EQ(module.inputTag(32), "");
    EXPECT_EQ(module.inputTag(-1), "");
    EXPECT_EQ(module.outputTag(301), "");
    EXPECT_EQ(module.outputTag(-1), "");
}

TEST(XServerPins, anInputTakesOneLinkAtATime) {
    JPatch patch;
    XServer& first = addServer(patch, "first");
    XServer& second = addServer(patch, "second");
    XServer& target = addServer(patch, "target");
    std::string error;
    EXPECT_TRUE(target.inputAllowed(2));
    ASSERT_TRUE(patch.link(first, 0, target, 2, error)) << error;
    // The link occupies input 2 alone, so its neighbour 3 stays free.
    EXPECT_FALSE(target.inputAllowed(2));
    EXPECT_TRUE(target.inputAllowed(3));
    EXPECT_FALSE(patch.link(second, 0, target, 2, error));
    // The same source output that input 2 refused is accepted here, which shows that the refusal
    // came from the occupied input and not from the source.
    EXPECT_TRUE(patch.link(second, 0, target, 3, error)) << error;
}

TEST(XServerPins, withPassThroughOnEachValueLeavesOnTheOutputOfItsKindAndIndex) {
    XServer module;
    JRecorder recorder(module);
    // Pins 2, 16, 31, 11 and 24 are int_0, real_4, string_9, int_9 and string_2. With output pin =
    // 3 * index + kind they leave on 0, 3 * 4 + 1 = 13, 3 * 9 + 2 = 29, 27 and 8. The empty string
    // is broadcast like other values.
    JPatch::send(module, 2, 7);
    JPatch::send(module, 16, 2.5);
    JPatch::send(module, 31, std::string("abc"));
    JPatch::send(module, 11, -4);
    JPatch::send(module, 24, std::string(""));

    EXPECT_EQ(recorder.broadcasts(),
              (Broadcasts{{0, 7}, {13, 2.5}, {29, std::string("abc")}, {27, -4}, {8, std::string("")}}));
    EXPECT_EQ(module.inputInts[0], 7);
    EXPECT_EQ(module.outputInts[0], 7);
    EXPECT_EQ(module.inputReals[4], 2.5);
    EXPECT_EQ(module.outputReals[4], 2.5);
    EXPECT_EQ(module.inputStrings[9], "abc");
    EXPECT_EQ(module.outputStrings[9], "abc");
    EXPECT_EQ(module.outputInts[9], -4);
}

TEST(XServerPins, withPassThroughOffValuesAreOnlyKept) {
    XServer module;
    module.synchOutputsWithInputs = false;
    // A value other than the default and other than the 7 sent below, so that both an overwrite
    // and a reset of the output would show.
    module.outputInts[0] = 5;
    JRecorder recorder(module);
    JPatch::send(module, 2, 7);
    JPatch::send(module, 16, 2.5);
    JPatch::send(module, 31, std::string("abc"));

    EXPECT_TRUE(recorder.broadcasts().empty());
    EXPECT_EQ(module.inputInts[0], 7);
    EXPECT_EQ(module.inputReals[4], 2.5);
    EXPECT_EQ(module.inputStrings[9], "abc");
    EXPECT_EQ(module.outputInts[0], 5);
    EXPECT_EQ(module.outputReals[4], 0.0);
    EXPECT_EQ(module.outputStrings[9], "");
}

TEST(XServerPins, aValueThatComesBackThroughThePatchPassesThroughAgain) {
    JPatch patch;
    XServer& module = addServer(patch, "loop");
    std::string error;
    // int_0 leaves on output 0 and comes back on input 3, int_1.
    ASSERT_TRUE(patch.link(module, 0, module, 3, error)) << error;
    JRecorder recorder(module);
    // The 7 enters int_0 and leaves on output 0, and the link delivers it to int_1, which sends it
    // out on output 3. Nothing is linked to output 3, so the chain ends there after two
    // broadcasts.
    JPatch::send(module, 2, 7);
    EXPECT_EQ(recorder.broadcasts(), (Broadcasts{{0, 7}, {3, 7}}));
    EXPECT_EQ(module.inputInts[1], 7);
    EXPECT_EQ(module.outputInts[1], 7);
}

TEST(XServerPins, requestTriggerHandsOutOneAndOutputsHandOutTheirValues) {
    XServer module;
    module.outputInts[99] = -12;
    module.outputReals[99] = 0.25;
    module.outputStrings[99] = "last";
    // No request has been made, yet the trigger pin reads 1: its value does not depend on server
    // activity.
    EXPECT_EQ(readOutput(module, 300), JValue(1));
    EXPECT_EQ(readOutput(module, 297), JValue(-12));
    EXPECT_EQ(readOutput(module, 298), JValue(0.25));
    EXPECT_EQ(readOutput(module, 299), JValue(std::string("last")));

    // A wrapper of another kind is left as it is, and so is one past the outputs.
    JLinkObj link(&module, 297, nullptr, -1);
    // The wrapper refers to this variable, so a write through it would replace the 9.5. Output 297
    // is int_99, and asking it for a real must leave the variable untouched.
    double real = 9.5;
    link.access(JRealData(real));
    EXPECT_EQ(real, 9.5);
    JLinkObj beyond(&module, 301, nullptr, -1);
    int integer = 3;
    beyond.access(JIntegerData(integer));
    EXPECT_EQ(integer, 3);
}

TEST(XServerPins, readInputStartsAStoppedServerOnThePortOfThatMomentAndClosesARunningOne) {
    const int port = freePort();
    const std::string start = "start " + std::to_string(port);
    // Each row lists the values sent to readInput and the calls they must cause. Only a change
    // between zero and non-zero acts: {5, 1} starts once, {0} on a stopped server does nothing,
    // and {5, 0, 7} starts, closes and starts again. Negative values count as on.
    const struct {
        std::vector<int> values;
        std::vector<std::string> calls;
    } cases[] = {
        {{5}, {start}},
        {{-1}, {start}},
        {{5, 5}, {start}},
        {{5, 1}, {start}},
        {{5, 0}, {start, "close"}},
        {{0}, {}},
        {{5, 0, 0}, {start, "close"}},
        {{5, 0, 7}, {start, "close", start}},
    };
    for (const auto& c : cases) {
        // A new module for each row starts with an empty call list, and its destructor ends the
        // thread before the next row uses the same port.
        SwitchRecorder module;
        JIntegerProperty portSetting("port", port, 80, 10000);
        // The port must be set before the first value is sent, since a start takes the setting as
        // it is then.
        module.updateProperty(portSetting);
        for (int value : c.values) JPatch::send(module, 0, value);
        // The field keeps the value last sent rather than a plain 0 or 1: after {5, 1} it is 1,
        // after {-1} it is -1.
        EXPECT_EQ(module.threadRunning, c.values.back());
        EXPECT_EQ(module.calls, c.calls) << ::testing::PrintToString(c.values);
    }
}
