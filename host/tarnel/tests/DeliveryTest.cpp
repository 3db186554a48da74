/*
 * Sends values between small modules in a JPatch and checks who gets them, in what order, and what
 * happens when the patch is changed meanwhile. A broadcast runs the receiver's engine, which
 * fetches the value back over the link from the sender's access. Relay writes each arrival to a
 * log that the tests compare. For the tests with threads, a Gate holds a delivery inside
 * HeldReceiver's engine, so that a removal or teardown can be seen to wait for it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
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
    // A value below forwardBelow goes on one higher. With a limit of 4, an arriving 3 is logged
    // and sent on as 4, while an arriving 4 is logged and stops there, which is what ends a loop
    // of links.
    void engine(int, JLinkObj& link) override {
        value = link.fetch<int>();
        log.push_back(label + "=" + std::to_string(value));
        if (value < forwardBelow) {
            // Raised before the broadcast, because the receivers fetch value through access while
            // the broadcast runs.
            ++value;
            broadcast(0);
        }
    }
    void access(int, JLinkObj&, const JDataType& data) override { handOut(data, value); }
    // An input takes one link: a second is refused as long as the first is there.
    bool inputAllowed(int input) override { return inputSet(input).size() == 0; }

    std::vector<std::string>& log;
    std::string label;
    int value = 0;
    int forwardBelow = 0;
};

class DeliveryTest : public ::testing::Test {
protected:
    // The patch owns the module, so the reference holds until the module is removed or the patch
    // goes.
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

    // Declared before patch and so destroyed after it: the Relays in the patch refer to this log.
    std::vector<std::string> log;
    JPatch patch;
};

// A receiver that holds each delivery until the test lets it go.
// Where a delivery is held until the test lets it go on.
class Gate {
public:
    // On the delivering thread: says it has come, and waits until open.
    void passThrough() {
        std::unique_lock<std::mutex> lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        // Waiting gives up the mutex, without which open() could never take it. The flag is tested
        // as well, so a gate opened earlier lets the thread straight through.
        changed_.wait(lock, [&] { return open_; });
    }
    void waitUntilEntered() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return entered_; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Neither flag is ever set back, so a gate serves one hold: once open, it stops nobody.
    bool entered_ = false, open_ = false;
};

class HeldReceiver : public JAddObj {
public:
    explicit HeldReceiver(Gate& gate) : gate(gate) { inputCount = 1; }
    void engine(int, JLinkObj& link) override {
        gate.passThrough();
        // Uses the link and the module's own value after the hold, so a removal that did not wait
        // would pull both away from under this line.
        link.access(JIntegerData(value));  // the module must still be there
    }
    Gate& gate;
    int value = 0;
};

// Removing modules and links from a patch that runs.
using PatchEditTest = DeliveryTest;

TEST_F(PatchEditTest, aRemovedModuleTakesItsLinksAndTheOthersRunOn) {
    Relay& source = add("source");
    Relay& gone = add("gone");
    Relay& kept = add("kept");
    link(source, gone);
    link(source, kept);
    // "after" gets its only link from "gone", so its input must be empty once "gone" is removed.
    link(gone, add("after"));
    patch.remove(gone);
    EXPECT_EQ(patch.find("gone"), nullptr);
    EXPECT_EQ(patch.modules().size(), 3u);
    ASSERT_EQ(patch.links().size(), 1u);
    EXPECT_EQ(patch.links()[0]->to, &kept);
    EXPECT_EQ(patch.find("after")->inputSet(0).size(), 0);
    source.value = 3;
    source.broadcast(0);
    EXPECT_EQ(log, (std::vector<std::string>{"kept=3"}));
}

TEST_F(PatchEditTest, anUnlinkedInputGetsNothingAndTakesALinkAgain) {
    Relay& a = add("a");
    Relay& b = add("b");
    link(a, b);
    // The same two pins with their ends swapped are another link, so this must leave a to b in
    // place.
    EXPECT_FALSE(patch.unlink(b, 0, a, 0)) << "there is no such link";
    EXPECT_TRUE(patch.unlink(a, 0, b, 0));
    EXPECT_TRUE(patch.links().empty());
    EXPECT_EQ(b.inputSet(0).size(), 0);
    a.broadcast(0);
    EXPECT_TRUE(log.empty());
    link(a, b);
    a.value = 2;
    a.broadcast(0);
    EXPECT_EQ(log, (std::vector<std::string>{"b=2"}));
}

TEST_F(PatchEditTest, removingAModuleWaitsForADeliveryIntoItOnAnotherThread) {
    Gate gate;
    Relay& sender = add("sender");
    std::string error;
    JModuleObj* receiver = patch.add("receiver", std::make_unique<HeldReceiver>(gate), error);
    ASSERT_TRUE(patch.link(sender, 0, *receiver, 0, error)) << error;

    std::thread deliverer([&sender] { sender.broadcast(0); });
    // The removal may begin only when the delivery is inside the receiver; started sooner, it
    // could finish before there was anything to wait for.
    gate.waitUntilEntered();
    auto removal = std::async(std::launch::async, [&] { patch.remove(*receiver); });
    // A timeout is the wanted result: the removal is still blocked after 100 ms, because the gate
    // is shut.
    EXPECT_EQ(removal.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    gate.open();
    removal.get();
    deliverer.join();
    EXPECT_EQ(patch.find("receiver"), nullptr);
}

}  // namespace

TEST(PatchTeardownTest, aPatchThatGoesWaitsForADeliveryUnderWayOnAnotherThread) {
    using namespace std::chrono_literals;
    std::vector<std::string> log;
    // The gate and the log come before the patch, so they outlive the modules that refer to them.
    Gate gate;
    auto patch = std::make_unique<JPatch>();
    std::string error;
    JModuleObj* sender = patch->add("sender", std::make_unique<Relay>(log, "sender"), error);
    JModuleObj* receiver = patch->add("receiver", std::make_unique<HeldReceiver>(gate), error);
    ASSERT_TRUE(patch->link(*sender, 0, *receiver, 0, error)) << error;

    std::thread deliverer([sender] { sender->broadcast(0); });
    gate.waitUntilEntered();
    auto teardown = std::async(std::launch::async, [&] { patch.reset(); });
    EXPECT_EQ(teardown.wait_for(100ms), std::future_status::timeout);
    gate.open();
    teardown.get();
    deliverer.join();
}

TEST_F(DeliveryTest, aBroadcastReachesEveryLinkOnTheOutputInLinkOrder) {
    Relay& source = add("source");
    Relay& c = add("c");
    Relay& a = add("a");
    Relay& b = add("b");
    // Linked in an order that is not alphabetical, so a delivery sorted by name would show.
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
    // The 1 reaches a, which sends 2; b sends 3 back while a is still in its broadcast; a sends 4,
    // and b stops. The recorder on a therefore sees 2 and 4.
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
    // A Relay declares no tags, so the message names its input by number.
    EXPECT_EQ(error, "input b.0 takes no more links");
    EXPECT_FALSE(patch.link(a, 1, b, 0, error));
    EXPECT_EQ(error, "module 'a' has no output 1");
    EXPECT_EQ(patch.add("a", std::make_unique<Relay>(log, "x"), error), nullptr);
    EXPECT_EQ(error, "a module named 'a' exists already");
}

namespace {

// A sender whose one output holds a value of each kind in turn.
class AnyKindSource : public JModuleObj {
public:
    // Offers all three values whatever is asked for; handOut passes on just the one whose kind
    // fits the wrapper, so no test of the kind is needed here.
    void access(int, JLinkObj&, const JDataType& data) override {
        handOut(data, integer);
        handOut(data, real);
        handOut(data, text);
    }
    int integer = 7;
    double real = 2.5;
    JString text = "seven";
};

TEST(HandOutAndFetch, aValueReachesOnlyTheWrapperOfItsOwnKind) {
    AnyKindSource source;
    JModuleObj receiver;
    // A link made by hand, without a patch, is enough for fetch to reach the source's access.
    JLinkObj link(&source, 0, &receiver, 0);
    EXPECT_EQ(link.fetch<int>(), 7);
    EXPECT_EQ(link.fetch<double>(), 2.5);
    EXPECT_EQ(link.fetch<JString>().str(), "seven");

    int untouched = 3;
    // An integer wrapper takes neither a real nor a text: handOut says false and nothing is
    // converted.
    EXPECT_FALSE(handOut(JIntegerData(untouched), 2.5));
    EXPECT_FALSE(handOut(JIntegerData(untouched), JString("x")));
    EXPECT_EQ(untouched, 3);
}

}  // namespace
