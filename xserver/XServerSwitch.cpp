#include "XServerSwitch.h"

#include <utility>

#include "fundor/JWaitOutsidePatch.h"

XServerSwitch::XServerSwitch(std::function<void()> wakeServerThread)
    : wakeServerThread_(std::move(wakeServerThread)) {}

void XServerSwitch::readInputIs(int value) {
    std::lock_guard<std::mutex> hold(mutex_);
    readInputValue_ = value;
}

bool XServerSwitch::isOn() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return on_;
}

bool XServerSwitch::start(int port) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (on_) return false;
    on_ = true;
    // After a stop and a new start, number 1 becomes 2, so a Start the thread still holds differs
    // from the current one.
    ++startNumber_;
    port_ = port;
    starting_ = true;
    changed_.notify_all();
    if (threadRuns_) return false;
    threadRuns_ = true;
    return true;
}

bool XServerSwitch::stop() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!on_) return false;
    switchOffLocked();
    return true;
}

void XServerSwitch::stopForGood() {
    std::lock_guard<std::mutex> hold(mutex_);
    switchOffLocked();
}

void XServerSwitch::switchOffLocked() {
    on_ = false;
    state_ = stopped;
    starting_ = false;
    if (replying_)
        stoppedWhileReplying_ = true;
    else
        wakeServerThread_();
    changed_.notify_all();
}

bool XServerSwitch::replyStarts() {
    std::lock_guard<std::mutex> hold(mutex_);
    // A stop while the request was read ended its connection, whether or
    // not a start has switched the server on again since.
    if (!on_ || state_ != serving) return false;
    replying_ = true;
    stoppedWhileReplying_ = false;
    return true;
}

bool XServerSwitch::replyEnded() {
    std::lock_guard<std::mutex> hold(mutex_);
    replying_ = false;
    return stoppedWhileReplying_;
}

void XServerSwitch::reset() {
    std::lock_guard<std::mutex> hold(mutex_);
    // While serving, only the client is given up: on_ stays set, so nextStart still returns a
    // Start.
    if (state_ == serving) {
        state_ = stopped;
    } else if (on_) {
        // Waiting for a client, or still opening the listener: the thread
        // ends, and the next non-zero readInput starts the server again.
        on_ = false;
        state_ = stopped;
        starting_ = false;
        changed_.notify_all();
    }
}

void XServerSwitch::waitUntilStopped() {
    // Let go of before the mutex is taken and taken back after it is let
    // go: a thread that holds the patch lock may be waiting for the mutex.
    JWaitOutsidePatch waiting;
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [this] { return !threadRuns_ || on_; });
}

void XServerSwitch::waitUntilThreadEnded() {
    {
        // A module with no thread (a new copy, a stopped server) waits for
        // nothing and keeps the patch lock: a clone never lets go of it.
        std::lock_guard<std::mutex> hold(mutex_);
        if (!threadRuns_) return;
    }
    JWaitOutsidePatch waiting;
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [this] { return !threadRuns_; });
}

std::optional<XServerSwitch::Start> XServerSwitch::nextStart() {
    std::lock_guard<std::mutex> hold(mutex_);
    // Testing on_ and clearing threadRuns_ under one lock leaves no gap in which start could rely
    // on a thread that is about to end.
    if (!on_) {
        threadRuns_ = false;
        changed_.notify_all();
        return std::nullopt;
    }
    return Start{startNumber_, port_};
}

bool XServerSwitch::listening(const Start& start) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!isCurrentLocked(start)) return false;
    state_ = waitingForClient;
    starting_ = false;
    return true;
}

bool XServerSwitch::waitsForClient(const Start& start) const {
    std::lock_guard<std::mutex> hold(mutex_);
    return isCurrentLocked(start) && state_ == waitingForClient;
}

void XServerSwitch::pauseWhileWaiting(const Start& start, std::chrono::milliseconds pause) {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait_for(hold, pause, [&] { return !isCurrentLocked(start) || state_ != waitingForClient; });
}

bool XServerSwitch::pauseBeforeListeningAgain(const Start& start, std::chrono::milliseconds pause) {
    std::unique_lock<std::mutex> hold(mutex_);
    return !changed_.wait_for(hold, pause, [&] { return !isCurrentLocked(start); });
}

bool XServerSwitch::clientTaken(const Start& start) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!isCurrentLocked(start) || state_ != waitingForClient) return false;
    state_ = serving;
    return true;
}

void XServerSwitch::clientGone() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (state_ == serving) state_ = stopped;
}

void XServerSwitch::listenFailed(const Start& start) {
    std::lock_guard<std::mutex> hold(mutex_);
    // A late failure from an earlier start must not switch off the newer one.
    if (!isCurrentLocked(start)) return;
    on_ = false;
    state_ = stopped;
    starting_ = false;
    changed_.notify_all();
}
