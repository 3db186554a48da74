#include "fundor/KeptListeners.h"

#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "fundor/FundorLimits.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a closed listener stays bound for the next listener on its port,
// and how often the closer looks again at one whose owner still serves.
constexpr auto keptListenerTime = std::chrono::milliseconds(100);
// How long the thread that closes kept listeners waits for another before it ends.
constexpr auto closerIdleTime = std::chrono::seconds(1);

// The poll timeout that waits at least until `until`.
int millisecondsUntil(Clock::time_point until, Clock::time_point now) {
    if (until <= now) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
}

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
        wakeCloser();
        if (closer_.joinable()) closer_.join();
        for (auto& entry : kept_) ::close(entry.second.listener.fd);
        if (wake_ >= 0) ::close(wake_);
        if (arrivals_ >= 0) ::close(arrivals_);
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
            const Clock::time_point until = Clock::now() + keptListenerTime;
            // Clients that come at once, as others wait already, are taken
            // in beside the serving, by the closer.
            const bool busy = listener.listening && listener.idle.hasWaiting();
            if (busy) watchArrivals(listener.fd);
            kept_.emplace(address, Kept{std::move(listener), owner, until, busy});
            if (!closerRunning_) {
                // The one before has left watch() and is on its way out.
                if (closer_.joinable()) closer_.join();
                closer_ = std::thread([this] { watch(); });
                // Named before the serving thread goes on, so that no one who
                // counts the process's threads sees it without its name.
                pthread_setname_np(closer_.native_handle(), keptListenerCloserName);
                closerRunning_ = true;
            } else if (closerWakesAt_ <= until) {
                // It looks again before this one's time is up.
                return;
            }
        }
        wakeCloser();
    }

    std::optional<KeptListener> take(const ListenerAddress& address, const void* owner) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = kept_.find(address);
        if (found == kept_.end() || found->second.owner != owner) return std::nullopt;
        KeptListener listener = std::move(found->second.listener);
        if (found->second.arrivalsWatched) ignoreArrivals(listener.fd);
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
        // Whether its arrivals wake the closer, from the closer's first look on.
        bool arrivalsWatched = false;
    };

    KeptListeners()
        : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), arrivals_(::epoll_create1(EPOLL_CLOEXEC)) {}

    // The next connection that comes to the listener, or one waiting in its
    // backlog already, wakes the closer once. Armed after every look, and at
    // the keep when connections wait already; disarmed while the owner
    // accepts on the listener itself: a busy server's connections do not
    // wake the closer, only those that come while it serves. A listener kept
    // with none waiting is not armed: one client after another is served
    // within the closer's first look, and the next connection waits in the
    // listen backlog for the owner's next accept, without a hand-over
    // through the closer for each. A closed descriptor leaves the set by
    // itself.
    void watchArrivals(int listenerFd) {
        epoll_event event{};
        event.events = EPOLLIN | EPOLLET | EPOLLONESHOT;
        event.data.fd = listenerFd;
        if (::epoll_ctl(arrivals_, EPOLL_CTL_MOD, listenerFd, &event) != 0 && errno == ENOENT)
            ::epoll_ctl(arrivals_, EPOLL_CTL_ADD, listenerFd, &event);
    }

    // While its owner accepts on it again.
    void ignoreArrivals(int listenerFd) {
        epoll_event event{};
        event.data.fd = listenerFd;
        ::epoll_ctl(arrivals_, EPOLL_CTL_MOD, listenerFd, &event);
    }

    void wakeCloser() {
        const std::uint64_t one = 1;
        if (wake_ >= 0) (void)!::write(wake_, &one, sizeof one);
    }

    // The closer thread: closes each kept listener when its time is up, and
    // takes in what comes to those that listen. With none left it stays a
    // while for the next one, so that a busy server does not start a thread
    // per request, then ends, so that an idle process keeps no thread of it.
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        Clock::time_point lastKept = Clock::now();
        std::vector<pollfd> polled;
        while (!ending_) {
            const Clock::time_point now = Clock::now();
            closeExpired(now);
            if (!kept_.empty())
                lastKept = now;
            else if (now - lastKept >= closerIdleTime)
                break;
            // The descriptors are numbers only: an entry that goes meanwhile
            // is not touched after the wait, whatever its numbers became.
            polled.assign({pollfd{wake_, POLLIN, 0}, pollfd{arrivals_, POLLIN, 0}});
            closerWakesAt_ = nextWake(now, lastKept, polled);
            lock.unlock();
            ::poll(polled.data(), polled.size(), millisecondsUntil(closerWakesAt_, Clock::now()));
            std::uint64_t count;
            (void)!::read(wake_, &count, sizeof count);
            epoll_event arrived[mostArrivalsTaken];
            (void)::epoll_wait(arrivals_, arrived, mostArrivalsTaken, 0);
            lock.lock();
            for (auto& entry : kept_) {
                KeptListener& kept = entry.second.listener;
                if (!kept.listening) continue;
                kept.idle.gatherWhileServing(kept.fd, kept.idleTimeout);
                watchArrivals(kept.fd);
                entry.second.arrivalsWatched = true;
            }
        }
        closerRunning_ = false;
    }

    // Closes each listener whose time is up and whose owner serves no client.
    void closeExpired(Clock::time_point now) {
        for (auto entry = kept_.begin(); entry != kept_.end();) {
            Kept& kept = entry->second;
            if (kept.until > now) {
                ++entry;
                continue;
            }
            // A request may take seconds to serve; the port and the idle
            // connections stay the server's meanwhile.
            if (kept.listener.servesClient && kept.listener.servesClient()) {
                kept.until = now + keptListenerTime;
                ++entry;
                continue;
            }
            ::close(kept.listener.fd);
            entry = kept_.erase(entry);
        }
    }

    // When the closer has next to look, with what it watches meanwhile added
    // to polled. While listeners come and go it looks at least every
    // keptListenerTime, so that one just kept needs no wake.
    Clock::time_point nextWake(Clock::time_point now, Clock::time_point lastKept,
                               std::vector<pollfd>& polled) const {
        if (kept_.empty()) return std::min(lastKept + closerIdleTime, now + keptListenerTime);
        Clock::time_point wakeAt = Clock::time_point::max();
        for (const auto& entry : kept_) {
            const Kept& kept = entry.second;
            wakeAt = std::min(wakeAt, kept.until);
            if (!kept.listener.listening) continue;
            // The listener wakes the closer through the arrivals, its
            // connections through their own set.
            polled.push_back(pollfd{kept.listener.idle.watchedDescriptor(), POLLIN, 0});
            wakeAt = std::min(wakeAt, kept.listener.idle.nextExpiry(kept.listener.idleTimeout));
        }
        return wakeAt;
    }

    std::mutex mutex_;
    std::map<ListenerAddress, Kept> kept_;
    std::thread closer_;
    // Written to when a listener is kept that the closer would look at too
    // late, or the process ends: the closer's wait then ends.
    const int wake_;
    // The listeners kept listening, each of which wakes the closer when a
    // connection comes.
    const int arrivals_;
    Clock::time_point closerWakesAt_ = Clock::time_point::max();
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
