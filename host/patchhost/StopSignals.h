#pragma once

#include <string>
#include <thread>

// SIGINT and SIGTERM during `run`. They are blocked in every thread and read
// from a signalfd by a thread of their own, so that a signal is seen even
// while the host's thread is busy in a module that does not come back.
//
// The first signal asks for the orderly end: stopFd() becomes readable and
// the host's thread ends the run. When the run has not ended within
// orderlyEndSeconds, or at a second signal, the watcher names the module,
// class and call that the host's thread (the one that started the watch)
// was still in, or else the module the patch was busy in, when stderr takes
// the line at once, and ends the process at once with status 1.

// Blocks SIGINT and SIGTERM. Called before any thread starts, so that every
// thread started later inherits the mask.
void blockStopSignals();

class StopSignals {
public:
    static constexpr int orderlyEndSeconds = 3;

    // Starts watching; false with the reason when it cannot.
    bool start(std::string& error);
    // The orderly end is over: the watcher stops.
    ~StopSignals();

    // Readable once a stop was asked for; -1 before start.
    int stopFd() const { return stopFd_; }

    StopSignals() = default;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    void watch();

    int signalFd_ = -1;
    int stopFd_ = -1;
    int endedFd_ = -1;
    std::thread::id hostThread_;
    std::thread watcher_;
};
