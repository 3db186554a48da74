#pragma once

#include <functional>
#include <memory>
#include <thread>

class JModuleObj;

// A thread that a module owns, running one of the module's own member
// functions. Safe by construction where a JThread member is not:
// - a copy (the registry's prototype, every clone) is a thread of its own,
//   not started: it carries neither the module nor the body of the source;
// - the module starts it in its start(), when its patch runs (or in any
//   other call of the host into it);
// - the host stops it, and waits for it outside the patch lock, before it
//   calls the module's close(), and the destructor stops it too, so the
//   body never runs on a module that closed or is gone.
//
//   void start() override { ticking_.start(*this, &Ticker::tick); }
//   void tick(JModuleThread& thread) { while (thread.pauseFor(period)) broadcast(0); }
//
// The body runs outside the patch lock: what it shares with the module's
// other calls is an atomic (fundor/JAtomic.h), and broadcast() takes the
// lock for the delivery. What the body throws is caught and named as the
// module's "run"; the thread then ends. start() and stop() are for the
// host's thread, or any one thread at a time.
class JModuleThread {
public:
    JModuleThread();
    JModuleThread(const JModuleThread&);
    // Keeps this thread, running or not: nothing of the source's is taken.
    JModuleThread& operator=(const JModuleThread&);
    // Stops the thread and waits for it (outside the patch lock).
    ~JModuleThread();

    // Runs (module.*body)(*this) on a new thread; does nothing while the
    // thread runs already.
    template <typename Module>
    void start(Module& module, void (Module::*body)(JModuleThread&)) {
        startBody(module, [&module, body](JModuleThread& thread) { (module.*body)(thread); });
    }
    // Asks the body to end and waits until it has, letting go of the patch
    // lock meanwhile; at once when the thread does not run. On the thread
    // itself it only asks.
    void stop();
    // True from start() until the body has returned.
    bool isRunning() const;

    // For the body: waits milliseconds, or less when the thread is asked to
    // stop; false once it is, true when the body should go on.
    bool pauseFor(unsigned long milliseconds);
    // For the body: whether the thread was asked to stop.
    bool stopAsked() const;

private:
    struct Running;

    void startBody(JModuleObj& module, std::function<void(JModuleThread&)> body);

    std::unique_ptr<Running> running_;
};
