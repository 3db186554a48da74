#pragma once

#include <chrono>
#include <thread>

// The one lock of the patch: modules are written as if one thread at a time
// called them, and this lock keeps that true. The host's thread holds it for
// every call into modules; a broadcast from any other thread takes it for the
// whole delivery. It is recursive.
//
// The host's waits (JThread::waitFor, JThread::sleep, a wait for a
// JCriticalSection that another thread holds) let go of it while they wait
// and take it back at the same depth, so a close that waits for a server
// thread which waits to deliver cannot deadlock.
class JPatchLock {
public:
    static void lock();
    static void unlock();
    // True when the calling thread holds the lock.
    static bool isHeld();

    // Holds the lock for its lifetime.
    class Hold {
    public:
        Hold() { lock(); }
        ~Hold() { unlock(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

    // Lets go of the lock entirely for its lifetime when the calling thread
    // holds it, then takes it back at the depth it had; does nothing for a
    // thread that does not hold it.
    class LetGo {
    public:
        LetGo();
        ~LetGo();
        LetGo(const LetGo&) = delete;
        LetGo& operator=(const LetGo&) = delete;

    private:
        int depth_;
    };

    // Who holds the lock and since when, for the watch over a module that
    // holds it too long. Safe from any thread.
    struct Holding {
        // The default thread id while nobody holds it.
        std::thread::id holder;
        // When the holder took it, or took it back after a wait.
        std::chrono::steady_clock::time_point since;
        // Counts every taking: a holding is the same while this is.
        unsigned long taking = 0;
        // The threads that wait to take it.
        int waiting = 0;
    };
    static Holding holding();
};
