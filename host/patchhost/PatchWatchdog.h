#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Watches over the patch lock while a patch runs, on a thread of its own: a
// call into a module that holds the lock longer than heldBoundSeconds stops
// every other call into the patch (the canvas, the servers' deliveries), so
// it is named once, with its module, class and call:
// "b (Blocks) has held the patch for 2 s in engine(in)". When another thread
// waits for the lock meanwhile, the line adds that a wait for a thread of
// the module's own belongs in a JWaitOutsidePatch, the likeliest cause of a
// call that never comes back.
class PatchWatchdog {
public:
    static constexpr int heldBoundSeconds = 2;

    PatchWatchdog();
    ~PatchWatchdog();
    PatchWatchdog(const PatchWatchdog&) = delete;
    PatchWatchdog& operator=(const PatchWatchdog&) = delete;

private:
    void watch();

    std::mutex mutex_;
    std::condition_variable ending_;
    bool ended_ = false;
    std::thread watcher_;
};

// Tells that module has held the patch too long, text the whole line: the
// one place where the host says so.
void reportModuleHoldsPatch(const std::string& module, const std::string& text);
