#include "fundor/JThread.h"

#include <chrono>
#include <condition_variable>

#include "fundor/JLineQueue.h"
#include "fundor/JPatchLock.h"
#include "fundor/PluginCall.h"

const int JThread::TNORM_PRIORITY = 0;

namespace {
thread_local JObject* runningTarget = nullptr;
}  // namespace

// Set when run() has returned; waitFor() waits on it rather than joining,
// so any number of threads may wait while the owner alone joins.
struct JThread::Finish {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread::id id;
};

JThread::JThread(JObject* target) : target_(target) {}

JThread::JThread(const JThread&) : JObject() {}

JThread& JThread::operator=(const JThread& other) {
    if (this != &other) *this = JThread(other);
    return *this;
}

JThread::JThread(JThread&& other) noexcept : JObject() { *this = std::move(other); }

JThread& JThread::operator=(JThread&& other) noexcept {
    if (this == &other) return *this;
    joinOwnThread();
    std::scoped_lock lock(mutex_, other.mutex_);
    target_ = other.target_;
    finish_ = std::move(other.finish_);
    thread_ = std::move(other.thread_);
    priority_ = other.priority_;
    other.target_ = nullptr;
    return *this;
}

JThread::~JThread() { joinOwnThread(); }

void JThread::joinOwnThread() {
    waitFor();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        // A thread that replaces or destroys its own handle is inside its
        // target's run() and cannot join itself; it ends on its own.
        thread_.detach();
    } else {
        thread_.join();
    }
}

void JThread::start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!target_ || thread_.joinable()) return;
    auto finish = std::make_shared<Finish>();
    finish_ = finish;
    JObject* target = target_;
    // The thread is the module's that started it, from inside a call of the
    // host into that module (an engine that starts a server).
    const PluginCall* starter = PluginCall::current();
    std::string module = starter ? starter->module : "";
    std::string className = starter ? starter->className : target->className();
    thread_ = std::thread([finish, target, module, className] {
        {
            // Known before run() begins, so run() may ask isCurrentThread().
            std::lock_guard<std::mutex> idLock(finish->mutex);
            finish->id = std::this_thread::get_id();
        }
        runningTarget = target;
        PluginCall call(module.c_str(), className.c_str(), "run");
        std::string fault;
        if (!runPluginCall(
                call, [target] { target->run(); }, [] { return std::string(); }, fault))
            JLineQueue::standardError().writeLine(fault);
        std::lock_guard<std::mutex> doneLock(finish->mutex);
        finish->finished = true;
        finish->done.notify_all();
    });
}

void JThread::setPriority(int priority) {
    std::lock_guard<std::mutex> lock(mutex_);
    priority_ = priority;
}

int JThread::priority() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return priority_;
}

void JThread::waitFor() {
    std::shared_ptr<Finish> finish;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finish = finish_;
    }
    if (!finish) return;
    std::unique_lock<std::mutex> lock(finish->mutex);
    if (finish->id == std::this_thread::get_id() || finish->finished) return;
    // The thread waited for may itself be waiting to deliver into the patch.
    lock.unlock();
    JPatchLock::LetGo waiting;
    lock.lock();
    finish->done.wait(lock, [&] { return finish->finished; });
}

bool JThread::isRunning() const {
    std::shared_ptr<Finish> finish;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finish = finish_;
    }
    if (!finish) return false;
    std::lock_guard<std::mutex> lock(finish->mutex);
    return !finish->finished;
}

bool JThread::isCurrentThread() const {
    std::shared_ptr<Finish> finish;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finish = finish_;
    }
    if (!finish) return false;
    std::lock_guard<std::mutex> lock(finish->mutex);
    return finish->id == std::this_thread::get_id();
}

JObject* JThread::currentTarget() { return runningTarget; }

void JThread::sleep(unsigned long milliseconds) {
    JPatchLock::LetGo sleeping;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
