#include "fundor/JPatchLock.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A recursive lock that can be let go of at any depth and taken back at it,
// which std::recursive_mutex cannot do.
struct PatchLockState {
    std::mutex mutex;
    std::condition_variable freed;
    std::thread::id owner;
    int depth = 0;
    std::chrono::steady_clock::time_point since;
    unsigned long taking = 0;
    int waiting = 0;
};

// Never destroyed: a thread may still deliver while the program ends.
PatchLockState& state() {
    static PatchLockState* instance = new PatchLockState;
    return *instance;
}

void takeAtDepth(int depth) {
    PatchLockState& s = state();
    std::unique_lock<std::mutex> guard(s.mutex);
    ++s.waiting;
    s.freed.wait(guard, [&] { return s.depth == 0; });
    --s.waiting;
    s.since = std::chrono::steady_clock::now();
    ++s.taking;
    s.owner = std::this_thread::get_id();
    s.depth = depth;
}

}  // namespace

void JPatchLock::lock() {
    PatchLockState& s = state();
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        if (s.depth > 0 && s.owner == std::this_thread::get_id()) {
            ++s.depth;
            return;
        }
    }
    takeAtDepth(1);
}

void JPatchLock::unlock() {
    PatchLockState& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    if (s.depth == 0 || s.owner != std::this_thread::get_id()) return;
    if (--s.depth > 0) return;
    s.owner = std::thread::id();
    s.freed.notify_one();
}

bool JPatchLock::isHeld() {
    PatchLockState& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.depth > 0 && s.owner == std::this_thread::get_id();
}

JPatchLock::LetGo::LetGo() : depth_(0) {
    PatchLockState& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    if (s.depth == 0 || s.owner != std::this_thread::get_id()) return;
    depth_ = s.depth;
    s.depth = 0;
    s.owner = std::thread::id();
    s.freed.notify_one();
}

JPatchLock::LetGo::~LetGo() {
    if (depth_ > 0) takeAtDepth(depth_);
}

JPatchLock::Holding JPatchLock::holding() {
    PatchLockState& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    return {s.depth > 0 ? s.owner : std::thread::id(), s.since, s.taking, s.waiting};
}
