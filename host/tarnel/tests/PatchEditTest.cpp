// Removing modules and links from a patch that runs.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tarnel/JPatch.h"

using namespace std::chrono_literals;

namespace {

// One integer input and output; logs what arrives, and is gone when its
// destructor has run.
class Logger : public JAddObj {
public:
    // Keeps a reference to the caller's log, so that entries outlast the module that wrote them.
    Logger(std::vector<std::string>& log, std::string label) : log(log), label(std::move(label)) {
        inputCount = 1;
        outputCount = 1;
    }
    // Pulls the sender's value through the link, then logs it; unlike a relay it sends nothing on,
    // so each log entry comes from one direct broadcast.
    void engine(int, JLinkObj& link) override {
        link.access(JIntegerData(value));
        log.push_back(label + "=" + std::to_string(value));
    }
    void access(int, JLinkObj&, const JDataType& data) override {
        // The downcast is unchecked: this output may be read only with integer data, as engine()
        // here does.
        static_cast<int&>(static_cast<const JIntegerData&>(data)) = value;
    }
    // Counts the links present now, so the input becomes free again once its link is removed.
    bool inputAllowed(int input) override { return inputSet(input).size() == 0; }

    std::vector<std::string>& log;
    std::string label;
    int value = 0;
};

class PatchEditTest : public ::testing::Test {
protected:
    Logger& add(const std::string& name) {
        std::string error;
        auto* module = patch.add(name, std::make_unique<Logger>(log, name), error);
        // Reports the reason for a failed add, such as a name already in use.
        EXPECT_NE(module, nullptr) << error;
        return static_cast<Logger&>(*module);
    }
    void link(Logger& from, Logger& to) {
        std::string error;
        ASSERT_TRUE(patch.link(from, 0, to, 0, error)) << error;
    }

    // Members are destroyed in reverse order, so the log outlives the patch and its modules.
    std::vector<std::string> log;
    JPatch patch;
};

TEST_F(PatchEditTest, aRemovedModuleTakesItsLinksAndTheOthersRunOn) {
    Logger& source = add("source");
    Logger& gone = add("gone");
    Logger& kept = add("kept");
    link(source, gone);
    link(source, kept);
    // The module to be removed sits in the middle of a chain, so the test covers its incoming and
    // outgoing links.
    link(gone, add("after"));
    patch.remove(gone);
    EXPECT_EQ(patch.find("gone"), nullptr);
    EXPECT_EQ(patch.modules().size(), 3u);
    ASSERT_EQ(patch.links().size(), 1u);
    EXPECT_EQ(patch.links()[0]->to, &kept);
    // The receiver's own input set must be cleared too, not just the patch's list of links.
    EXPECT_EQ(patch.find("after")->inputSet(0).size(), 0);
    source.value = 3;
    source.broadcast(0);
    // An entry from gone or after would mean that a removed link still delivers.
    EXPECT_EQ(log, (std::vector<std::string>{"kept=3"}));
}

TEST_F(PatchEditTest, anUnlinkedInputGetsNothingAndTakesALinkAgain) {
    Logger& a = add("a");
    Logger& b = add("b");
    link(a, b);
    // The only link runs from a to b, so asking for b to a must return false and leave it alone.
    EXPECT_FALSE(patch.unlink(b, 0, a, 0)) << "there is no such link";
    EXPECT_TRUE(patch.unlink(a, 0, b, 0));
    EXPECT_TRUE(patch.links().empty());
    EXPECT_EQ(b.inputSet(0).size(), 0);
    a.broadcast(0);
    EXPECT_TRUE(log.empty());
    link(a, b);
    // A new value tells this delivery apart from the earlier broadcast of 0, which had to reach
    // nobody.
    a.value = 2;
    a.broadcast(0);
    EXPECT_EQ(log, (std::vector<std::string>{"b=2"}));
}

// A receiver that holds each delivery until the test lets it go.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    // Both are read and written under the mutex; entered reports to the test, open answers it.
    bool entered = false, open = false;
};

class HeldReceiver : public JAddObj {
public:
    explicit HeldReceiver(Gate& gate) : gate(gate) { inputCount = 1; }
    void engine(int, JLinkObj& link) override {
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.entered = true;
        gate.changed.notify_all();
        // Blocks the delivering thread inside engine() until open is set, with the mutex released
        // meanwhile.
        gate.changed.wait(lock, [&] { return gate.open; });
        link.access(JIntegerData(value));  // the module must still be there
    }
    Gate& gate;
    int value = 0;
};

// The order is: the delivery enters the receiver, removal starts and blocks, the gate opens, the
// delivery ends, and then removal completes.
TEST_F(PatchEditTest, removingAModuleWaitsForADeliveryIntoItOnAnotherThread) {
    Gate gate;
    Logger& sender = add("sender");
    std::string error;
    JModuleObj* receiver = patch.add("receiver", std::make_unique<HeldReceiver>(gate), error);
    ASSERT_TRUE(patch.link(sender, 0, *receiver, 0, error)) << error;

    std::thread deliverer([&sender] { sender.broadcast(0); });
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        // Returns only once engine() is running, so the removal that follows is certain to meet a
        // delivery under way.
        gate.changed.wait(lock, [&] { return gate.entered; });
    }
    // Runs apart from the test's thread, which must open the gate that the removal indirectly
    // waits for.
    auto removal = std::async(std::launch::async, [&] { patch.remove(*receiver); });
    // Had remove() returned within 100 ms, the receiver could be destroyed while engine() still
    // uses it.
    EXPECT_EQ(removal.wait_for(100ms), std::future_status::timeout);
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.open = true;
        gate.changed.notify_all();
    }
    removal.get();
    // The thread must be joined before its std::thread object goes, or the program would
    // terminate.
    deliverer.join();
    EXPECT_EQ(patch.find("receiver"), nullptr);
}

}  // namespace
