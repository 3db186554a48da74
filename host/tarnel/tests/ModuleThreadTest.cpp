// A module's own thread (JModuleThread) and its start(): the patch starts
// every module once it runs, a copy never carries the thread, and the host
// stops the thread before it closes the module.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>

#include "fundor/JAtomic.h"
#include "hostside/JModuleHostSide.h"
#include "tarnel/JModuleThread.h"
#include "tarnel/JPatch.h"
#include "tarnel/JRecorder.h"
#include "testing/WaitUntil.h"

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds patience = 10s;

// Ticks on "tick" every period milliseconds from the patch's start; a
// period of 0 makes its thread throw. The setting is a JAtomic, which its
// thread reads, and the class has no copy constructor of its own.
class Ticker : public JAddObj {
public:
    Ticker() {
        declarePins({}, {{"tick", JIntegerData::id}});
        declareSettings({JSetting::integer("period", &Ticker::period, 5, 0, 60000)});
    }
    const char* className() const override { return "Ticker"; }
    JObject* clone() const override { return new Ticker(*this); }
    void start() override {
        ++starts;
        ticking.start(*this, &Ticker::tick);
    }
    void close() override {
        if (ticking.isRunning()) ++closedWhileTicking;
    }
    void access(int, JLinkObj&, const JDataType& data) override { handOut(data, ticks.load()); }

    JAtomic<int> period{5};
    JAtomic<int> ticks;
    int starts = 0;
    static inline std::atomic<int> closedWhileTicking{0};
    JModuleThread ticking;

private:
    void tick(JModuleThread& thread) {
        if (period == 0) throw std::runtime_error("no period");
        while (thread.pauseFor(static_cast<unsigned long>(period.load()))) {
            ++ticks;
            broadcast(0);
        }
    }
};

struct RegisteredTicker {
    RegisteredTicker() { Ticker().Register(); }
} registeredTicker;

Ticker& addTicker(JPatch& patch, const std::string& name) {
    std::string error;
    auto* module = dynamic_cast<Ticker*>(patch.add(name, "Ticker", error));
    EXPECT_NE(module, nullptr) << error;
    return *module;
}

TEST(AModuleThread, startsWhenThePatchRunsAndTicksWithoutAnInput) {
    JPatch patch;
    Ticker& ticker = addTicker(patch, "t");
    JRecorder recorder(ticker);
    EXPECT_FALSE(ticker.ticking.isRunning());
    patch.start();
    EXPECT_EQ(ticker.starts, 1);
    EXPECT_TRUE(recorder.waitForCount(3, patience));
}

TEST(AModuleThread, ofAModuleAddedToARunningPatchStartsOnceItIsStarted) {
    JPatch patch;
    patch.start();
    Ticker& ticker = addTicker(patch, "late");
    EXPECT_EQ(ticker.starts, 0);
    patch.startModule(ticker);
    patch.startModule(ticker);
    EXPECT_EQ(ticker.starts, 1);
    EXPECT_TRUE(ticker.ticking.isRunning());
}

TEST(AModuleThread, isNotCarriedByACopyOfItsModule) {
    JPatch patch;
    Ticker& ticker = addTicker(patch, "t");
    patch.start();
    std::unique_ptr<JObject> copy(ticker.clone());
    EXPECT_FALSE(static_cast<Ticker&>(*copy).ticking.isRunning());
    EXPECT_TRUE(ticker.ticking.isRunning());
    copy.reset();
    EXPECT_TRUE(ticker.ticking.isRunning());
}

TEST(AModuleThread, isStoppedBeforeItsModuleClosesWhenRemovedOrWhenThePatchEnds) {
    auto patch = std::make_unique<JPatch>();
    Ticker& removed = addTicker(*patch, "removed");
    Ticker& kept = addTicker(*patch, "kept");
    patch->start();
    Ticker::closedWhileTicking = 0;
    patch->remove(removed);
    EXPECT_TRUE(kept.ticking.isRunning());
    patch.reset();
    EXPECT_EQ(Ticker::closedWhileTicking, 0);
}

TEST(AModuleThread, whoseBodyThrowsEndsAndTheModuleLivesOn) {
    JPatch patch;
    Ticker& ticker = addTicker(patch, "t");
    ticker.period = 0;
    patch.start();
    EXPECT_TRUE(waitUntil([&] { return !ticker.ticking.isRunning(); }, patience));
    ticker.period = 5;
    JRecorder recorder(ticker);
    ticker.start();
    EXPECT_TRUE(recorder.waitForCount(1, patience));
}

}  // namespace
