#include "fundor/KeptListeners.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// How long a closed listener stays bound for the next listener on its port,
// and how often the closer looks again at one whose owner still serves.
constexpr auto keptListenerTime = std::chrono::milliseconds(100);
// How long the thread that closes kept listeners waits for another before it ends.
constexpr auto closerIdleTime = std::chrono::seconds(1);

// The kept listeners of the process, and the thread that closes them.
class KeptListeners {
public:
    static KeptListeners& instance() {
        static KeptListeners kept;
        return kept;
    }

    ~KeptListeners() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        changed_.notify_one();
        if (closer_.joinable()) closer_.join();
        for (auto& entry : kept_) ::close(entry.second.listener.fd);
    }

    void keep(const ListenerAddress& address, const void* owner, KeptListener listener) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (ending_) {
                ::close(listener.fd);
                return;
            }
            auto found = kept_.find(address);
            if (found != kept_.end()) {
                ::close(found->second.listener.fd);
                kept_.erase(found);
            }
            kept_.emplace(address, Kept{std::move(listener), owner, Clock::now() + keptListenerTime});
            if (!closerRunning_) {
                // The one before has left closeExpired and is on its way out.
                if (closer_.joinable()) closer_.join();
                closer_ = std::thread([this] { closeExpired(); });
                closerRunning_ = true;
            }
        }
        changed_.notify_one();
    }

    std::optional<KeptListener> take(const ListenerAddress& address, const void* owner) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = kept_.find(address);
        if (found == kept_.end() || found->second.owner != owner) return std::nullopt;
        KeptListener listener = std::move(found->second.listener);
        kept_.erase(found);
        return listener;
    }

    void release(const void* owner) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto entry = kept_.begin(); entry != kept_.end();) {
            if (entry->second.owner != owner) {
                ++entry;
                continue;
            }
            ::close(entry->second.listener.fd);
            entry = kept_.erase(entry);
        }
    }

private:
    struct Kept {
        KeptListener listener;
        const void* owner;
        Clock::time_point until;
    };

    KeptListeners() = default;

    // The closer thread: closes each kept listener when its time is up. With
    // none left it stays a while for the next one, so that a busy server does
    // not start a thread per request, then ends, so that an idle process
    // keeps no thread of it.
    void closeExpired() {
        pthread_setname_np(pthread_self(), keptListenerCloserName);
        std::unique_lock<std::mutex> lock(mutex_);
        while (!ending_) {
            if (kept_.empty()) {
                if (changed_.wait_for(lock, closerIdleTime, [this] { return ending_ || !kept_.empty(); }))
                    continue;
                closerRunning_ = false;
                return;
            }
            auto first = std::min_element(kept_.begin(), kept_.end(), [](const auto& a, const auto& b) {
                return a.second.until < b.second.until;
            });
            // A copy: the entry may go while the thread waits.
            const Clock::time_point until = first->second.until;
            if (until > Clock::now()) {
                changed_.wait_until(lock, until);
                continue;
            }
            // A request may take seconds to serve; the port and the idle
            // connections stay the server's meanwhile.
            if (first->second.listener.servesClient && first->second.listener.servesClient()) {
                first->second.until = Clock::now() + keptListenerTime;
                continue;
            }
            ::close(first->second.listener.fd);
            kept_.erase(first);
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<ListenerAddress, Kept> kept_;
    std::thread closer_;
    bool closerRunning_ = false;
    bool ending_ = false;
};

}  // namespace

void keepListener(const ListenerAddress& address, const void* owner, KeptListener listener) {
    KeptListeners::instance().keep(address, owner, std::move(listener));
}

std::optional<KeptListener> takeKeptListener(const ListenerAddress& address, const void* owner) {
    return KeptListeners::instance().take(address, owner);
}

void releaseKeptListeners(const void* owner) { KeptListeners::instance().release(owner); }
