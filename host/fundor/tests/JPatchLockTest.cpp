/*
 * Exercises JPatchLock across threads: nested holds, letting go and taking back, and the count of
 * waiters. Two tests have the main thread hold the patch lock while it waits for a thread that
 * needs that same lock, so they finish only if the waiting call gives the lock up meanwhile. The
 * two thread bodies report their progress through atomics.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fundor/JCriticalSection.h"
#include "fundor/JPatchLock.h"
#include "fundor/JThread.h"

namespace {

// A thread body that takes the patch lock once, as a server thread's delivery does.
class Deliverer : public JObject {
public:
    void run() override {
        JPatchLock::Hold patch;
        delivered = true;
    }
    std::atomic<bool> delivered{false};
};

// A thread body that holds a module's lock while it waits to deliver.
class LockedDeliverer : public JObject {
public:
    void run() override {
        // Module lock first, patch lock second: the opposite order to the test's main thread,
        // which would deadlock if neither gave way.
        std::lock_guard<JCriticalSection> hold(*moduleLock);
        holding = true;
        JPatchLock::Hold patch;
        delivered = true;
    }
    JCriticalSection* moduleLock = nullptr;
    std::atomic<bool> holding{false}, delivered{false};
};

}  // namespace

TEST(JPatchLockTest, isRecursiveAndLettingGoGivesItBackAtTheSameDepth) {
    JPatchLock::Hold outer;
    {
        JPatchLock::Hold inner;
        const unsigned long taking = JPatchLock::holding().taking;
        {
            JPatchLock::LetGo waiting;
            EXPECT_FALSE(JPatchLock::isHeld());
            // The join below returns only if both holds, outer and inner, were let go; one level
            // left would block this thread for good.
            std::thread other([] {
                EXPECT_FALSE(JPatchLock::isHeld());
                JPatchLock::Hold taken;
            });
            other.join();
        }
        EXPECT_TRUE(JPatchLock::isHeld());
        // Taken back: a holding of its own, which the watch over the lock counts afresh.
        EXPECT_EQ(JPatchLock::holding().holder, std::this_thread::get_id());
        EXPECT_GT(JPatchLock::holding().taking, taking);
    }
    EXPECT_TRUE(JPatchLock::isHeld());
}

TEST(JPatchLockTest, waitingForAThreadThatWaitsToDeliverDoesNotDeadlock) {
    JPatchLock::Hold host;
    Deliverer deliverer;
    JThread thread(&deliverer);
    thread.start();
    thread.waitFor();
    EXPECT_TRUE(deliverer.delivered);
    EXPECT_TRUE(JPatchLock::isHeld());
}

TEST(JPatchLockTest, waitingForAModuleLockThatADelivererHoldsLetsItDeliver) {
    JCriticalSection moduleLock;
    LockedDeliverer deliverer;
    deliverer.moduleLock = &moduleLock;
    // Declared outside the block so that the last wait happens after the host's hold has ended.
    JThread thread;
    {
        JPatchLock::Hold host;
        thread = JThread(&deliverer);
        thread.start();
        while (!deliverer.holding) JThread::sleep(1);
        // The deliverer keeps this lock until its run() returns, so getting it here means that the
        // delivery is already done.
        std::lock_guard<JCriticalSection> hold(moduleLock);
        EXPECT_TRUE(deliverer.delivered);
        EXPECT_TRUE(JPatchLock::isHeld());
    }
    thread.waitFor();
}

TEST(JPatchLockTest, tellsWhoHoldsItAndHowManyWaitForIt) {
    EXPECT_EQ(JPatchLock::holding().holder, std::thread::id());
    std::thread waiter;
    {
        JPatchLock::Hold host;
        EXPECT_EQ(JPatchLock::holding().holder, std::this_thread::get_id());
        waiter = std::thread([] { JPatchLock::Hold taken; });
        while (JPatchLock::holding().waiting == 0) std::this_thread::yield();
        EXPECT_EQ(JPatchLock::holding().waiting, 1);
    }
    // The waiter gets the lock once the block above ends; joining first makes the final count of 0
    // certain.
    waiter.join();
    EXPECT_EQ(JPatchLock::holding().waiting, 0);
}
