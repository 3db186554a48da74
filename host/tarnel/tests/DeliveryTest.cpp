#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarnel/JPatch.h"
#include "tarnel/JRecorder.h"

namespace {

// One integer input and one integer output; what arrives is logged and,
// up to a limit, sent on incremented.
class Relay : public JAddObj {
public:
    Relay(std::vector<std::string>& log, std::string label) : log(log), label(std::move(label)) {
        inputCount = 1;
        outputCount = 1;
    }
    void engine(int, JLinkObj& link) override {
        link.access(JIntegerData(value));
        log.push_back(label + "=" + std::to_string(value));
        if (value < forwardBelow) {
            ++value;
            broadcast(0);
        }
    }
    void access(int, JLinkObj&, const JDataType& data) override {
        static_cast<int&>(static_cast<const JIntegerData&>(data)) = value;
    }
    bool inputAllowed(int input) override { return inputSet(input).size() == 0; }

    std::vector<std::string>& log;
    std::string label;
    int value = 0;
    int forwardBelow = 0;
};

class DeliveryTest : public ::testing::Test {
protected:
    Relay& add(const std::string& name) {
        std::string error;
        auto* module = patch.add(name, std::make_unique<Relay>(log, name), error);
        EXPECT_NE(module, nullptr) << error;
        return static_cast<Relay&>(*module);
    }
    void link(Relay& from, Relay& to) {
        std::string error;
        ASSERT_TRUE(patch.link(from, 0, to, 0, error)) << error;
    }

    std::vector<std::string> log;
    JPatch patch;
};

}  // namespace

TEST_F(DeliveryTest, aBroadcastReachesEveryLinkOnTheOutputInLinkOrder) {
    Relay& source = add("source");
    Relay& c = add("c");
    Relay& a = add("a");
    Relay& b = add("b");
    link(source, c);
    link(source, a);
    link(source, b);
    source.value = 7;
    source.broadcast(0);
    EXPECT_EQ(log, (std::vector<std::string>{"c=7", "a=7", "b=7"}));
}

TEST_F(DeliveryTest, aValueThatComesBackDuringTheSendersOwnBroadcastIsDelivered) {
    Relay& a = add("a");
    Relay& b = add("b");
    link(a, b);
    link(b, a);
    a.forwardBelow = 4;
    b.forwardBelow = 4;
    JRecorder recorded(a);
    JPatch::send(a, 0, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a=1", "b=2", "a=3", "b=4"}));
    EXPECT_EQ(recorded.broadcasts(), (std::vector<JRecorder::Broadcast>{{0, JValue(2)}, {0, JValue(4)}}));
}

TEST_F(DeliveryTest, inputSetCountsTheLinksOnAnInputAndARefusedLinkSaysWhy) {
    Relay& a = add("a");
    Relay& b = add("b");
    EXPECT_EQ(b.inputSet(0).size(), 0);
    link(a, b);
    EXPECT_EQ(b.inputSet(0).size(), 1);
    std::string error;
    EXPECT_FALSE(patch.link(a, 0, b, 0, error));
    EXPECT_EQ(error, "input b.0 takes no more links");
    EXPECT_FALSE(patch.link(a, 1, b, 0, error));
    EXPECT_EQ(error, "module 'a' has no output 1");
    EXPECT_EQ(patch.add("a", std::make_unique<Relay>(log, "x"), error), nullptr);
    EXPECT_EQ(error, "a module named 'a' exists already");
}
