#include "fundor/JLineQueue.h"

#include <limits.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "fundor/ControlBytes.h"

namespace {

// How long the writer waits for its stream to take more before it looks
// whether it was given up on.
constexpr int streamPollMilliseconds = 100;
// How long writeAtOnce waits for the writer to finish a write that the
// stream was ready to take; a writer stuck longer is inside a write that
// may never come back (a paused terminal).
constexpr auto writeAtOnceWait = std::chrono::milliseconds(100);
// How much of the queue the writer takes at a time: a pipe's default size.
constexpr size_t writeBatchBytes = 64 << 10;
// How long a crash report waits for a lock of the queue, and for the stream
// to take each write: a stream that nobody reads must not hold the end.
constexpr int crashWaitMilliseconds = 100;

// Whether the descriptor takes a write within the timeout: 1 when it does,
// 0 when not yet, -1 when it never will (an error, a reader that has gone).
// A pipe that polls writable takes PIPE_BUF bytes without blocking.
int pollWritable(int fd, int timeoutMilliseconds) {
    pollfd out = {fd, POLLOUT, 0};
    int ready = ::poll(&out, 1, timeoutMilliseconds);
    if (ready < 0) return errno == EINTR ? 0 : -1;
    if (ready > 0 && (out.revents & (POLLERR | POLLHUP | POLLNVAL))) return -1;
    return ready;
}

// How much of the text from the position one write takes: at most PIPE_BUF
// bytes, ending at a line break where one lies within them, so that a line
// never mixes with those of the other stream when both go to one pipe.
size_t wholeLinesLength(const std::string& text, size_t from) {
    size_t length = std::min<size_t>(text.size() - from, PIPE_BUF);
    if (from + length == text.size()) return length;
    size_t lineEnd = text.rfind('\n', from + length - 1);
    return lineEnd != std::string::npos && lineEnd >= from ? lineEnd + 1 - from : length;
}

// Takes the mutex if it is free within writeAtOnceWait. (A timed mutex
// would do, but not every sanitizer sees its timed lock.)
bool lockForAMoment(std::mutex& mutex) {
    const auto end = std::chrono::steady_clock::now() + writeAtOnceWait;
    while (!mutex.try_lock()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The same in a signal handler: nanosleep and the try alone.
bool lockForAMomentAfterCrash(std::mutex& mutex) {
    const timespec pause = {0, 1000000};
    for (int tries = 0; tries < crashWaitMilliseconds; ++tries) {
        if (mutex.try_lock()) return true;
        ::nanosleep(&pause, nullptr);
    }
    return false;
}

}  // namespace

JLineQueue& JLineQueue::standardOutput() {
    // Never destroyed: a writer given up on may still be inside write().
    static JLineQueue* queue = new JLineQueue(stdout, "stdout");
    return *queue;
}

JLineQueue& JLineQueue::standardError() {
    static JLineQueue* queue = new JLineQueue(stderr, "stderr");
    return *queue;
}

JLineQueue::JLineQueue(std::FILE* stream, const char* streamName)
    : stream_(stream), fd_(fileno(stream)), streamName_(streamName) {}

void JLineQueue::setCopy(Copy copy) {
    std::lock_guard<std::mutex> lock(copyMutex_);
    copy_ = std::move(copy);
}

void JLineQueue::writeLine(const std::string& line) {
    std::string text = escapeControlBytes(line) + "\n";
    {
        std::lock_guard<std::mutex> lock(copyMutex_);
        if (copy_) copy_(text.substr(0, text.size() - 1));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_) {
        std::fputs(text.c_str(), stream_);
        std::fflush(stream_);
        return;
    }
    if (dropped_ > 0) {
        std::string gap = droppedNotice();
        if (!fits(gap.size() + text.size())) {
            ++dropped_;
            return;
        }
        enqueue(std::move(gap), dropped_);
        dropped_ = 0;
    } else if (!fits(text.size())) {
        ++dropped_;
        return;
    }
    enqueue(std::move(text), 1);
    changed_.notify_all();
}

void JLineQueue::writeAtOnce(const std::string& line) {
    std::string text = escapeControlBytes(line).substr(0, PIPE_BUF - 1) + "\n";
    if (!lockForAMoment(writing_)) return;
    std::lock_guard<std::mutex> hold(writing_, std::adopt_lock);
    if (pollWritable(fd_, 0) <= 0) return;
    [[maybe_unused]] ssize_t written = ::write(fd_, text.data(), text.size());
}

bool JLineQueue::fits(size_t bytes) const {
    return texts_.empty() || queuedBytes_ + bytes <= queuedBytesLimit;
}

void JLineQueue::enqueue(std::string text, long lines) {
    queuedBytes_ += text.size();
    texts_.push_back(Queued{std::move(text), lines});
}

std::string JLineQueue::droppedNotice() const {
    return "# " + std::to_string(dropped_) + " lines dropped: " + streamName_ + " was not read in time\n";
}

// Writes the batch, waiting for the stream in short steps, so that the
// writer only waits in poll, where it sees that it was given up on. What is
// written is whole lines, as each write ends at a line break.
void JLineQueue::writeOut() {
    while (inFlightDone_ < inFlight_.size() && !givenUp_) {
        int ready = pollWritable(fd_, streamPollMilliseconds);
        if (ready < 0) return;
        if (ready == 0) continue;
        std::lock_guard<std::mutex> hold(writing_);
        ssize_t written =
            ::write(fd_, inFlight_.data() + inFlightDone_, wholeLinesLength(inFlight_, inFlightDone_));
        if (written < 0 && errno != EINTR && errno != EAGAIN) return;
        if (written > 0) inFlightDone_ += static_cast<size_t>(written);
    }
}

bool JLineQueue::writeAfterCrash(const char* text, size_t length) {
    while (length > 0) {
        if (pollWritable(fd_, crashWaitMilliseconds) <= 0) return false;
        ssize_t written = ::write(fd_, text, length);
        if (written < 0 && errno != EINTR && errno != EAGAIN) return false;
        if (written > 0) {
            text += written;
            length -= static_cast<size_t>(written);
        }
    }
    return true;
}

void JLineQueue::writeQueuedAfterCrash() {
    // Both locks stay taken: nothing writes on the stream after this.
    if (!lockForAMomentAfterCrash(writing_) || !lockForAMomentAfterCrash(mutex_)) return;
    if (!writeAfterCrash(inFlight_.data() + inFlightDone_, inFlight_.size() - inFlightDone_)) return;
    for (const Queued& queued : texts_)
        if (!writeAfterCrash(queued.text.data(), queued.text.size())) return;
}

// Writes what is queued, many lines to a write; once the queue is empty
// after a gap, the count of the lines dropped, so that it is not lost when
// no line follows.
void JLineQueue::runWriter() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return !texts_.empty() || dropped_ > 0 || ending_; });
        if (givenUp_) break;
        std::string& text = inFlight_;
        text.clear();
        inFlightDone_ = 0;
        std::vector<Queued> batch;
        while (!texts_.empty() && text.size() < writeBatchBytes) {
            text += texts_.front().text;
            queuedBytes_ -= texts_.front().text.size();
            batch.push_back(std::move(texts_.front()));
            texts_.pop_front();
        }
        // Lines are dropped only while some wait, so the gap is after the last.
        if (texts_.empty() && dropped_ > 0) {
            text += droppedNotice();
            batch.push_back(Queued{droppedNotice(), dropped_});
            dropped_ = 0;
        }
        if (text.empty()) break;
        lock.unlock();
        writeOut();
        lock.lock();
        size_t written = inFlightDone_;
        text.clear();
        inFlightDone_ = 0;
        for (const Queued& queued : batch) {
            if (written >= queued.text.size()) {
                written -= queued.text.size();
            } else {
                unwritten_ += queued.lines;
                written = 0;
            }
        }
    }
    writerEnded_ = true;
    changed_.notify_all();
}

void JLineQueue::start() {
    std::fflush(stream_);
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = true;
    ending_ = false;
    writerEnded_ = false;
    givenUp_ = false;
    writer_ = std::thread([this] { runWriter(); });
}

void JLineQueue::askToEnd() {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    changed_.notify_all();
}

void JLineQueue::end(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_until(lock, deadline, [&] { return writerEnded_; })) {
        givenUp_ = true;
        changed_.notify_all();
        // A writer inside poll sees it at once; one inside write() on a
        // terminal that was paused may never come back, and is left to the
        // end of the process.
        changed_.wait_for(lock, std::chrono::milliseconds(2 * streamPollMilliseconds),
                          [&] { return writerEnded_; });
    }
    running_ = false;
    for (const Queued& queued : texts_) dropped_ += queued.lines;
    dropped_ += unwritten_;
    texts_.clear();
    queuedBytes_ = 0;
    unwritten_ = 0;
    if (writerEnded_) {
        lock.unlock();
        writer_.join();
        lock.lock();
        writeEndNotice();
    } else {
        writer_.detach();
    }
    dropped_ = 0;
}

// The count of the lines given up on at the end, when the stream takes it
// within a moment; nothing else writes to it any more.
void JLineQueue::writeEndNotice() {
    if (dropped_ == 0 || pollWritable(fd_, streamPollMilliseconds) <= 0) return;
    std::string notice = droppedNotice();
    [[maybe_unused]] ssize_t written = ::write(fd_, notice.data(), notice.size());
}

JLineQueue::Writers::Writers() {
    standardOutput().start();
    standardError().start();
}

JLineQueue::Writers::~Writers() {
    // Both drain at once, within the one wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(drainMilliseconds);
    standardOutput().askToEnd();
    standardError().askToEnd();
    standardOutput().end(deadline);
    standardError().end(deadline);
}
