#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

// The one owner of the server's start and stop. readInput, close(), reset()
// and the module's end ask it for a state; the server thread asks it what to
// serve next and tells it what became of its listener and its client. It
// decides under one mutex, so whatever sequence of values reaches readInput,
// however fast, the server ends in the state of the last one, listening on
// the port of the last start.
//
// No wait here can be part of a cycle. A stop asked on a server thread (of
// this module or another) does not wait: the thread that serves is woken and
// ends by itself. Only a thread that no server runs (the host's) waits for a
// thread's end. A start while the thread still runs, even one that is
// ending, starts no second thread: the running one listens for the new start.
class XServerSwitch {
public:
    enum ServerState : uint8_t { stopped = 0, waitingForClient = 1, serving = 2 };

    // One start of the server, which the thread serves until a stop or a
    // later start replaces it.
    struct Start {
        unsigned number;
        int port;
    };

    // wakeServerThread closes the module's sockets: a thread that waits for a
    // client, or that reads a request, returns at once. It is called under
    // the switch's mutex, so that it never closes a listener opened for a
    // later start.
    explicit XServerSwitch(std::function<void()> wakeServerThread);
    XServerSwitch(const XServerSwitch&) = delete;
    XServerSwitch& operator=(const XServerSwitch&) = delete;

    // What the module shows of the switch (serverState, threadRunning,
    // acceptPending); written here only.
    const std::atomic<ServerState>& state() const { return state_; }
    const std::atomic<int>& readInputValue() const { return readInputValue_; }
    const std::atomic<bool>& starting() const { return starting_; }

    // The module's side, on any thread.
    void readInputIs(int value);
    // Whether the server is on: started, and not stopped since.
    bool isOn() const;
    // Switches the server on for port; true when the caller must start a
    // thread for it, since none runs.
    bool start(int port);
    // Switches the server off and wakes its thread; false when it was off.
    bool stop();
    // Switches off whatever the state, for the module's end.
    void stopForGood();
    // The reset of the host: a thread that waits for a client ends as at a
    // stop; a thread that serves loses its client and listens again.
    void reset();
    // For a thread that no server runs only, which lets go of the patch lock
    // while it waits. waitUntilStopped waits until the thread has ended, or
    // until a later start has switched the server on again;
    // waitUntilThreadEnded until the thread has ended, and keeps the patch
    // lock when no thread runs.
    void waitUntilStopped();
    void waitUntilThreadEnded();

    // The server thread's side.
    // The start to serve next; none when the server is off, and then the
    // thread is taken as ended and must return at once.
    std::optional<Start> nextStart();
    // The listener of start is open: the server waits for a client. False
    // when start is no longer current.
    bool listening(const Start& start);
    // Whether the wait for a client of start goes on.
    bool waitsForClient(const Start& start) const;
    // Pauses for up to pause, unless the wait for a client of start ends.
    void pauseWhileWaiting(const Start& start, std::chrono::milliseconds pause);
    // Pauses for up to pause before the port of start is tried again, unless
    // a stop or a later start comes: false then.
    bool pauseBeforeListeningAgain(const Start& start, std::chrono::milliseconds pause);
    // A client was taken: true when the server serves it, false when a stop
    // came first.
    bool clientTaken(const Start& start);
    // The client's connection has ended or was lost while serving.
    void clientGone();
    // The thread answers a whole request, which may stop this server or
    // another through the patch: a stop meanwhile lets the answer go out
    // rather than closing its connection. replyStarts is false when a stop
    // came while the request was read: it is left unanswered and unapplied.
    // A start after such a stop does not make the request answerable.
    // replyEnded is true when a stop came while it was answered: the thread
    // closes the connection itself.
    bool replyStarts();
    bool replyEnded();
    // The listener of start could not be opened: the server is off.
    void listenFailed(const Start& start);

private:
    bool isCurrentLocked(const Start& start) const { return on_ && start.number == startNumber_; }
    void switchOffLocked();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> wakeServerThread_;
    bool on_ = false;
    bool threadRuns_ = false;
    bool replying_ = false;
    bool stoppedWhileReplying_ = false;
    unsigned startNumber_ = 0;
    int port_ = 0;
    std::atomic<ServerState> state_{stopped};
    std::atomic<int> readInputValue_{0};
    std::atomic<bool> starting_{false};
};
