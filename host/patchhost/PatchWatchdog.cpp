/*
 * A loop on its own thread samples the patch lock, pairs the holding with the innermost plug-in
 * call of the holder's thread, and reports a pair that lasts past the bound. It interrupts
 * nothing: the report goes to standard error and to the module's host side. The destructor ends
 * the loop through ended_ and joins the thread.
 */
#include "PatchWatchdog.h"

#include <chrono>

#include "fundor/JLineQueue.h"
#include "fundor/JPatchLock.h"
#include "fundor/PluginCall.h"
#include "hostside/JModuleHostSide.h"

namespace {

// How often the watch looks at the lock: a holding is named within this of
// passing the bound.
constexpr auto lookInterval = std::chrono::milliseconds(100);

// A holding of the lock in one call: the same while both are.
struct HoldingInCall {
    unsigned long taking = 0;
    std::chrono::steady_clock::time_point callBegan;

    bool operator==(const HoldingInCall& other) const {
        return taking == other.taking && callBegan == other.callBegan;
    }
};

std::string holdsPatchLine(const PluginCall::Seen& call, long seconds, bool othersWait) {
    std::string line =
        call.who() + " has held the patch for " + std::to_string(seconds) + " s in " + call.call;
    if (othersWait)
        line +=
            "; a thread waits for the patch meanwhile: a wait for a thread of the module's own belongs "
            "in a JWaitOutsidePatch";
    return line;
}

}  // namespace

void reportModuleHoldsPatch(const std::string& module, const std::string& text) {
    JLineQueue::standardError().writeLine(text);
    JModuleHostSide::tellProblem(module, text);
}

// watcher_ is the last member declared, so the mutex, condition and flag that watch() uses exist
// before its thread starts.
PatchWatchdog::PatchWatchdog() : watcher_([this] { watch(); }) {}

PatchWatchdog::~PatchWatchdog() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
    }
    ending_.notify_all();
    watcher_.join();
}

void PatchWatchdog::watch() {
    HoldingInCall named;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!ending_.wait_for(lock, lookInterval, [this] { return ended_; })) {
        const JPatchLock::Holding holding = JPatchLock::holding();
        PluginCall::Seen call;
        if (holding.holder == std::thread::id() || !PluginCall::innermostOf(holding.holder, call)) continue;
        const HoldingInCall now{holding.taking, call.began};
        // Time counts from the later start: a lock taken at 0 s and a call begun at 5 s give 1 s
        // at 6 s, under the bound.
        const auto held = std::chrono::steady_clock::now() - std::max(holding.since, call.began);
        if (now == named || held < std::chrono::seconds(heldBoundSeconds)) continue;
        // Later looks at this same pair stay silent; a new taking or a new call can be named
        // again.
        named = now;
        const long seconds = long(std::chrono::duration_cast<std::chrono::seconds>(held).count());
        reportModuleHoldsPatch(call.module, holdsPatchLine(call, seconds, holding.waiting > 0));
    }
}
