#include "fundor/KeptListeners.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// How long a closed listener stays bound for the next listener on its port.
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
        for (auto& entry : kept_) ::close(entry.second.fd);
    }

    // Takes a stopped listener's descriptor; one kept before on the same
    // address is closed.
    void keep(int fd, const ListenerAddress& address) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (ending_) {
                ::close(fd);
                return;
            }
            auto found = kept_.find(address);
            if (found != kept_.end()) ::close(found->second.fd);
            kept_[address] = Kept{fd, Clock::now() + keptListenerTime};
            if (!closerRunning_) {
                // The one before has left closeExpired and is on its way out.
                if (closer_.joinable()) closer_.join();
                closer_ = std::thread([this] { closeExpired(); });
                closerRunning_ = true;
            }
        }
        changed_.notify_one();
    }

    // The descriptor kept for the address, bound and stopped, or -1.
    int take(const ListenerAddress& address) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = kept_.find(address);
        if (found == kept_.end()) return -1;
        int fd = found->second.fd;
        kept_.erase(found);
        return fd;
    }

private:
    struct Kept {
        int fd;
        Clock::time_point until;
    };

    KeptListeners() = default;

    // The closer thread: closes each kept listener when its time is up. With
    // none left it stays a while for the next one, so that a busy server does
    // not start a thread per request, then ends, so that an idle process
    // keeps no thread of it.
    void closeExpired() {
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
            ::close(first->second.fd);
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

void keepListener(int fd, const ListenerAddress& address) { KeptListeners::instance().keep(fd, address); }

int takeKeptListener(const ListenerAddress& address) { return KeptListeners::instance().take(address); }
