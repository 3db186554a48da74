#pragma once

#include <memory>
#include <mutex>
#include <thread>

#include "fundor/JObject.h"

// A handle on one thread that runs its target's run(): the form the
// XServer's serverThread keeps. A new module runs a thread of its own with a
// JModuleThread (tarnel/JModuleThread.h), which the host starts and stops
// with the module. The handle owns the
// thread alone: a copy of a live handle is empty, and replacing or destroying
// a handle whose thread still runs first waits for that thread to end. A
// copy of a handle that was never started carries its target, and may start.
//
// A handle replaced or destroyed on its own thread (by run() or by what it
// calls) cannot wait for itself: it lets the thread go (detaches it) and
// returns at once. The thread then goes on to the end of run() and ends by
// itself, touching neither the handle nor the target after run() returns; so
// run() may delete the object that holds its handle, as long as it touches
// nothing of that object afterwards. Nobody can wait for that thread any
// more: whoever must know that it has ended has to learn it from run().
class JThread : public JObject {
public:
    static const int TNORM_PRIORITY;

    JThread() = default;
    // A thread that will run target->run() once started; the target is not owned.
    explicit JThread(JObject* target);
    JThread(const JThread&);
    JThread& operator=(const JThread&);
    JThread(JThread&& other) noexcept;
    JThread& operator=(JThread&& other) noexcept;
    ~JThread() override;
    JObject* clone() const override { return new JThread(*this); }

    void start();
    // Recorded for the host; Linux time-sharing threads have no per-thread
    // priority that an unprivileged process may raise.
    void setPriority(int priority);
    int priority() const;
    // Returns once run() has returned; at once for an empty or finished
    // thread, and at once when called on the thread itself (a thread cannot
    // wait for its own end). Safe from several threads at the same time.
    // Lets go of the patch lock while it waits.
    void waitFor();
    // True while the thread has started and its run() has not returned.
    bool isRunning() const;
    // True when called on this handle's own thread, e.g. from inside run().
    bool isCurrentThread() const;
    // The object whose run() the calling thread executes, or null on a
    // thread that no JThread started; the host names a module's thread by it.
    static JObject* currentTarget();

    // Lets go of the patch lock while it sleeps.
    static void sleep(unsigned long milliseconds);

private:
    struct Finish;

    void joinOwnThread();

    mutable std::mutex mutex_;
    JObject* target_ = nullptr;
    std::shared_ptr<Finish> finish_;
    std::thread thread_;
    int priority_ = 0;
};
