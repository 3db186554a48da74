#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "fundor/JThread.h"
#include "testing/ProcessCounts.h"
#include "testing/WaitUntil.h"

namespace {

// A thread body that runs until it is let go.
class Gate : public JObject {
public:
    void run() override {
        std::unique_lock<std::mutex> lock(mutex);
        started = true;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
        ++runs;
    }
    void waitStarted() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return started; });
    }
    void letGo() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool started = false, open = false;
    std::atomic<int> runs{0};
};

// A body that waits for the end of the thread that runs it.
class SelfWaiter : public JObject {
public:
    void run() override {
        JThread::sleep(1);
        self->waitFor();
        sawItself = self->isCurrentThread();
    }
    JThread* self = nullptr;
    std::atomic<bool> sawItself{false};
};

// A body that destroys the handle of the thread that runs it, then goes on.
class SelfDestroyer : public JObject {
public:
    void run() override {
        handle.reset();
        wentOn = true;
    }
    std::unique_ptr<JThread> handle;
    std::atomic<bool> wentOn{false};
};

}  // namespace

TEST(JThreadTest, waitForReturnsAtOnceOnAnEmptyOrFinishedThread) {
    JThread empty;
    empty.waitFor();
    Gate gate;
    gate.letGo();
    JThread thread(&gate);
    thread.start();
    thread.waitFor();
    thread.waitFor();
    EXPECT_EQ(gate.runs, 1);
    EXPECT_FALSE(thread.isRunning());
}

TEST(JThreadTest, aCopyOfARunningThreadIsEmptyAndLeavesTheOriginalRunning) {
    Gate gate;
    JThread thread(&gate);
    thread.start();
    gate.waitStarted();
    {
        JThread copy(thread);
        EXPECT_FALSE(copy.isRunning());
        copy.waitFor();  // returns at once: the copy owns no thread
        JThread assigned;
        assigned = thread;
        EXPECT_FALSE(assigned.isRunning());
    }
    EXPECT_TRUE(thread.isRunning());
    gate.letGo();
    thread.waitFor();
    EXPECT_EQ(gate.runs, 1);
}

TEST(JThreadTest, assigningATemporaryTransfersTheThreadAndReplacingOneWaitsForIt) {
    Gate first, second;
    JThread member;
    member = JThread(&first);
    member.start();
    first.waitStarted();
    auto replaced = std::async(std::launch::async, [&] {
        member = JThread(&second);  // waits until the first thread has ended
        return first.runs.load();
    });
    first.letGo();
    EXPECT_EQ(replaced.get(), 1);
    second.letGo();
    member.start();
    member.waitFor();
    EXPECT_EQ(second.runs, 1);
}

TEST(JThreadTest, severalThreadsMayWaitAtOnceAndAThreadWaitingForItselfDoesNotHang) {
    Gate gate;
    JThread thread(&gate);
    thread.start();
    auto one = std::async(std::launch::async, [&] { thread.waitFor(); });
    auto two = std::async(std::launch::async, [&] { thread.waitFor(); });
    gate.letGo();
    one.get();
    two.get();

    SelfWaiter waiter;
    JThread self(&waiter);
    waiter.self = &self;
    self.start();
    self.waitFor();
    EXPECT_TRUE(waiter.sawItself);
}

// A module's prototype is a copy of a temporary: a copy that kept its
// target would start on an object that is gone.
TEST(JThreadTest, aCopyOfAThreadNeverStartedIsEmptyAndDoesNotStart) {
    Gate gate;
    JThread original(&gate);
    JThread copy = original;
    copy.start();
    EXPECT_FALSE(copy.isRunning());
    JThread assigned;
    assigned = original;
    assigned.start();
    EXPECT_FALSE(assigned.isRunning());
    original.start();
    gate.waitStarted();
    gate.letGo();
    original.waitFor();
    EXPECT_EQ(gate.runs, 1);
}

namespace {

// A body that notes whose run() its thread says it executes.
class TargetReader : public JObject {
public:
    void run() override { seen = JThread::currentTarget(); }
    std::atomic<JObject*> seen{nullptr};
};

}  // namespace

TEST(JThreadTest, aThreadKnowsTheTargetItRunsAndOtherThreadsHaveNone) {
    TargetReader reader;
    JThread thread(&reader);
    thread.start();
    thread.waitFor();
    EXPECT_EQ(reader.seen.load(), &reader);
    EXPECT_EQ(JThread::currentTarget(), nullptr);
}

TEST(JThreadTest, aThreadThatDestroysItsOwnHandleIsLetGoAndRunsOnToItsEnd) {
    // ThreadSanitizer starts a thread of its own with the program's first
    // other thread; one made and joined here keeps it out of the figures.
    std::thread([] {}).join();
    const std::size_t threadsBefore = threadCount();
    SelfDestroyer body;
    body.handle = std::make_unique<JThread>(&body);
    JThread* handle = body.handle.get();
    handle->start();
    EXPECT_TRUE(waitUntil([&] { return body.wentOn.load(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(waitUntil([&] { return threadCount() == threadsBefore; }, std::chrono::seconds(5)));
}
