#include "tarnel/JStdoutQueue.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// How long the writer waits for stdout to take more before it looks
// whether it was given up on.
constexpr int stdoutPollMilliseconds = 100;

struct LineQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> texts;
    size_t queuedBytes = 0;
    long dropped = 0;
    bool running = false;
    bool ending = false;
    bool writerEnded = false;
    std::atomic<bool> givenUp{false};
    std::thread writer;
};

// Never destroyed: a writer given up on may still be inside write().
LineQueue& queue() {
    static LineQueue* instance = new LineQueue;
    return *instance;
}

bool fits(const LineQueue& q, size_t bytes) {
    return q.texts.empty() || q.queuedBytes + bytes <= JStdoutQueue::queuedBytesLimit;
}

void enqueue(LineQueue& q, std::string text) {
    q.queuedBytes += text.size();
    q.texts.push_back(std::move(text));
}

// Writes the text, waiting for stdout in short steps. A pipe that polls
// writable takes PIPE_BUF bytes without blocking, so the writer only waits
// in poll, where it sees that it was given up on.
void writeOut(const std::string& text, const std::atomic<bool>& givenUp) {
    size_t done = 0;
    while (done < text.size() && !givenUp) {
        pollfd out = {STDOUT_FILENO, POLLOUT, 0};
        int ready = ::poll(&out, 1, stdoutPollMilliseconds);
        if (ready < 0 && errno != EINTR) return;
        if (ready <= 0) continue;
        if (out.revents & (POLLERR | POLLHUP | POLLNVAL)) return;
        ssize_t written =
            ::write(STDOUT_FILENO, text.data() + done, std::min<size_t>(text.size() - done, PIPE_BUF));
        if (written < 0 && errno != EINTR && errno != EAGAIN) return;
        if (written > 0) done += static_cast<size_t>(written);
    }
}

void runWriter(LineQueue& q) {
    std::unique_lock<std::mutex> lock(q.mutex);
    for (;;) {
        q.changed.wait(lock, [&] { return !q.texts.empty() || q.ending; });
        if (q.texts.empty() || q.givenUp) break;
        std::string text = std::move(q.texts.front());
        q.texts.pop_front();
        q.queuedBytes -= text.size();
        lock.unlock();
        writeOut(text, q.givenUp);
        lock.lock();
    }
    q.writerEnded = true;
    q.changed.notify_all();
}

}  // namespace

void JStdoutQueue::writeLine(const std::string& line) {
    LineQueue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    std::string text = line + "\n";
    if (!q.running) {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
        return;
    }
    if (q.dropped > 0) {
        std::string gap = "# " + std::to_string(q.dropped) + " lines dropped: stdout was not read in time\n";
        if (!fits(q, gap.size() + text.size())) {
            ++q.dropped;
            return;
        }
        enqueue(q, std::move(gap));
        q.dropped = 0;
    } else if (!fits(q, text.size())) {
        ++q.dropped;
        return;
    }
    enqueue(q, std::move(text));
    q.changed.notify_all();
}

JStdoutQueue::Writer::Writer() {
    LineQueue& q = queue();
    std::fflush(stdout);
    std::lock_guard<std::mutex> lock(q.mutex);
    q.running = true;
    q.ending = false;
    q.writerEnded = false;
    q.givenUp = false;
    q.writer = std::thread([&q] { runWriter(q); });
}

JStdoutQueue::Writer::~Writer() {
    using namespace std::chrono;
    LineQueue& q = queue();
    std::unique_lock<std::mutex> lock(q.mutex);
    q.ending = true;
    q.changed.notify_all();
    auto deadline = steady_clock::now() + milliseconds(drainMilliseconds);
    if (!q.changed.wait_until(lock, deadline, [&] { return q.writerEnded; })) {
        q.givenUp = true;
        q.changed.notify_all();
        // A writer inside poll sees it at once; one inside write() on a
        // terminal that was paused may never come back, and is left to the
        // end of the process.
        q.changed.wait_for(lock, milliseconds(2 * stdoutPollMilliseconds), [&] { return q.writerEnded; });
    }
    q.running = false;
    q.texts.clear();
    q.queuedBytes = 0;
    q.dropped = 0;
    if (q.writerEnded) {
        lock.unlock();
        q.writer.join();
    } else {
        q.writer.detach();
    }
}
