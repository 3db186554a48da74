#include "StopSignals.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "fundor/JLineQueue.h"
#include "fundor/JPatchLock.h"
#include "fundor/PluginCall.h"

namespace {

sigset_t stopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

void notify(int fd) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(fd, &one, sizeof one);
}

// Waits until one of the two descriptors is readable or the timeout (-1:
// none) passes; gives 0 for the first, 1 for the second, -1 for the timeout.
int waitForEither(int first, int second, int timeoutMilliseconds) {
    pollfd waiting[2] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
    for (;;) {
        int ready = ::poll(waiting, 2, timeoutMilliseconds);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return -1;
        return waiting[0].revents ? 0 : 1;
    }
}

void takeSignal(int signalFd) {
    signalfd_siginfo info;
    [[maybe_unused]] ssize_t got = ::read(signalFd, &info, sizeof info);
}

// What the run was still busy in: the call that the host's thread is in,
// waiting there or not ("module 'b' (Blocks) in engine(in)"), else the call
// that the holder of the patch lock is in (a server thread's delivery).
std::string stillBusyIn(std::thread::id hostThread) {
    PluginCall::Seen call;
    if (!PluginCall::innermostOf(hostThread, call) &&
        !PluginCall::innermostOf(JPatchLock::holding().holder, call))
        return std::string();
    const std::string who =
        call.module.empty() ? call.className : "module '" + call.module + "' (" + call.className + ")";
    return ", still busy in " + who + " in " + call.call;
}

}  // namespace

void blockStopSignals() {
    sigset_t signals = stopSignals();
    // A shell may start a program with SIGINT ignored; an ignored signal is
    // dropped before a signalfd can see it.
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

bool StopSignals::start(std::string& error) {
    sigset_t signals = stopSignals();
    signalFd_ = ::signalfd(-1, &signals, SFD_CLOEXEC);
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    endedFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (signalFd_ < 0 || stopFd_ < 0 || endedFd_ < 0) {
        error = std::string("cannot wait for signals: ") + std::strerror(errno);
        return false;
    }
    hostThread_ = std::this_thread::get_id();
    watcher_ = std::thread([this] { watch(); });
    return true;
}

StopSignals::~StopSignals() {
    if (watcher_.joinable()) {
        notify(endedFd_);
        watcher_.join();
    }
    for (int fd : {signalFd_, stopFd_, endedFd_})
        if (fd >= 0) ::close(fd);
}

void StopSignals::watch() {
    if (waitForEither(endedFd_, signalFd_, -1) == 0) return;
    takeSignal(signalFd_);
    notify(stopFd_);
    if (waitForEither(endedFd_, signalFd_, orderlyEndSeconds * 1000) == 0) return;
    std::string busy = stillBusyIn(hostThread_);
    // No stdio: a writer blocked on stderr may hold its lock.
    JLineQueue::standardError().writeAtOnce("patchhost: the run did not end in time" + busy +
                                            "; it ends at once");
    ::_exit(1);
}
