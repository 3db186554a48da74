#include "tarnel/JModuleThread.h"

#include <condition_variable>
#include <mutex>
#include <string>

#include "fundor/JLineQueue.h"
#include "fundor/JPatchLock.h"
#include "fundor/PluginCall.h"
#include "hostside/JModuleHostSide.h"
#include "tarnel/JModuleObj.h"

struct JModuleThread::Running {
    JModuleObj* owner;
    // The names of the thread's calls, kept for the crash report and the
    // line of a body that throws.
    std::string module, className;
    std::mutex mutex;
    std::condition_variable changed;
    bool stopAsked = false;
    bool ended = false;
    std::thread thread;
};

JModuleThread::JModuleThread() = default;

JModuleThread::JModuleThread(const JModuleThread&) {}

JModuleThread& JModuleThread::operator=(const JModuleThread&) { return *this; }

JModuleThread::~JModuleThread() {
    stop();
    // Only a thread that destroys its own module is still joinable here.
    if (running_ && running_->thread.joinable()) running_->thread.detach();
}

void JModuleThread::startBody(JModuleObj& module, std::function<void(JModuleThread&)> body) {
    if (isRunning()) return;
    stop();
    running_ = std::make_unique<Running>();
    running_->owner = &module;
    running_->module = hostSide(module).name();
    running_->className = module.className();
    hostSide(module).adoptThread(*this);
    Running& running = *running_;
    running.thread = std::thread([this, &running, body = std::move(body)] {
        PluginCall call(running.module.c_str(), running.className.c_str(), "run");
        std::string fault;
        if (!runPluginCall(
                call, [&] { body(*this); }, [] { return std::string(); }, fault)) {
            JLineQueue::standardError().writeLine(fault);
            hostSide(*running.owner).showFault(fault);
        }
        std::lock_guard<std::mutex> lock(running.mutex);
        running.ended = true;
        running.changed.notify_all();
    });
}

void JModuleThread::stop() {
    if (!running_) return;
    {
        std::lock_guard<std::mutex> lock(running_->mutex);
        running_->stopAsked = true;
        running_->changed.notify_all();
    }
    if (running_->thread.get_id() == std::this_thread::get_id()) return;
    {
        // Named while it waits, so that a body that never ends is named at
        // the end of the run; outside the patch lock, which the body may be
        // waiting for to deliver.
        PluginCall waiting(running_->module.c_str(), running_->className.c_str(), "the stop of its thread");
        JPatchLock::LetGo outside;
        running_->thread.join();
    }
    hostSide(*running_->owner).dropThread(*this);
    running_.reset();
}

bool JModuleThread::isRunning() const {
    if (!running_) return false;
    std::lock_guard<std::mutex> lock(running_->mutex);
    return !running_->ended;
}

bool JModuleThread::pauseFor(unsigned long milliseconds) {
    std::unique_lock<std::mutex> lock(running_->mutex);
    return !running_->changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                       [this] { return running_->stopAsked; });
}

bool JModuleThread::stopAsked() const {
    std::lock_guard<std::mutex> lock(running_->mutex);
    return running_->stopAsked;
}
