#include "fundor/JLineQueue.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <vector>

#include "fundor/ControlBytes.h"
#include "fundor/FundorLimits.h"

namespace {

// How long the writer waits for its stream to take more before it looks
// whether it was given up on.
constexpr int streamPollMilliseconds = 100;
// How long writeAtOnce waits for the writer to finish a write that the
// stream was ready to take; a writer stuck longer is inside a write that
// may never come back (a paused terminal).
constexpr auto writeAtOnceWait = std::chrono::milliseconds(100);
// How long the stream takes nothing before the end's notice counts it as
// not read: longer than a busy reader is ever away.
constexpr auto unreadTime = std::chrono::milliseconds(500);
using Clock = std::chrono::steady_clock;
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

// How much of the text from the position one write takes: at most limit
// bytes, ending at a line break where one lies within them, so that a line
// never mixes with those of the other stream when both go to one pipe. Only
// those bytes are searched: a long line is written in linear time.
size_t wholeLinesLength(std::string_view text, size_t from, size_t limit) {
    const size_t length = std::min(text.size() - from, limit);
    if (from + length == text.size()) return length;
    const void* lineEnd = ::memrchr(text.data() + from, '\n', length);
    return lineEnd ? static_cast<const char*>(lineEnd) + 1 - (text.data() + from) : length;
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

void JLineQueue::writeLine(std::string line) {
    // A line that needs no escape is queued as it came, not copied.
    if (hasControlBytes(line)) line = escapeControlBytes(line);
    {
        std::lock_guard<std::mutex> lock(copyMutex_);
        if (copy_) copy_(line);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_) {
        std::fwrite(line.data(), 1, line.size(), stream_);
        std::fputc('\n', stream_);
        std::fflush(stream_);
        return;
    }
    if (dropped_ > 0) {
        std::string gap = droppedNotice(false);
        if (!fits(gap.size() + line.size() + 2)) {
            ++dropped_;
            return;
        }
        enqueue(std::move(gap), dropped_);
        dropped_ = 0;
    } else if (!fits(line.size() + 1)) {
        ++dropped_;
        return;
    }
    enqueue(std::move(line), 1);
    changed_.notify_all();
}

void JLineQueue::writeAtOnce(const std::string& line) {
    std::string text = escapeControlBytes(line).substr(0, PIPE_BUF - 2) + "\n";
    if (!lockForAMoment(writing_)) return;
    std::lock_guard<std::mutex> hold(writing_, std::adopt_lock);
    if (pollWritable(fd_, 0) <= 0) return;
    writeOwnLine(std::move(text));
}

void JLineQueue::writeOwnLine(std::string text) {
    if (midLine_) text.insert(0, 1, '\n');
    if (::write(fd_, text.data(), text.size()) == static_cast<ssize_t>(text.size())) midLine_ = false;
}

bool JLineQueue::fits(size_t bytes) const {
    if (texts_.empty()) return true;
    // The bound is on what waits behind the line the writer takes next: a
    // line longer than the bound, which an empty queue takes, would otherwise
    // drop every line after it until the writer's thread got to run.
    const size_t behindFirst = queuedBytes_ - (texts_.front().line.size() + 1);
    return behindFirst + bytes <= mostQueuedBytes;
}

void JLineQueue::enqueue(std::string line, long lines) {
    queuedBytes_ += line.size() + 1;
    texts_.push_back(Queued{std::move(line), lines});
}

std::string JLineQueue::droppedNotice(bool read) const {
    const std::string stream = streamName_;
    return "# " + std::to_string(dropped_) + " lines dropped: " +
           (read ? "the run ended before " + stream + " took them" : stream + " was not read in time");
}

size_t JLineQueue::writableBytes() const {
    int unread = 0;
    if (pipeCapacity_ > 0 && ::ioctl(fd_, FIONREAD, &unread) == 0 && unread == 0) return pipeCapacity_;
    return PIPE_BUF;
}

// Writes the text, waiting for the stream in short steps, so that the
// writer only waits in poll, where it sees that it was given up on. Gives
// how much was written. Each write ends at a line break where one lies
// within what it may take.
size_t JLineQueue::writeOut(std::string_view text) {
    size_t done = 0;
    while (done < text.size() && !givenUp_) {
        int ready = pollWritable(fd_, streamPollMilliseconds);
        if (ready < 0) return done;
        if (ready == 0) continue;
        ssize_t written;
        {
            std::lock_guard<std::mutex> hold(writing_);
            written = ::write(fd_, text.data() + done, wholeLinesLength(text, done, writableBytes()));
            if (written > 0) {
                midLine_ = text[done + static_cast<size_t>(written) - 1] != '\n';
                inFlightDone_ += static_cast<size_t>(written);
            }
        }
        if (written < 0 && errno != EINTR && errno != EAGAIN) return done;
        if (written > 0) {
            done += static_cast<size_t>(written);
            lastTaken_ = Clock::now().time_since_epoch().count();
        }
    }
    return done;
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
    size_t written = inFlightDone_;
    for (const Queued& queued : inFlight_) {
        const size_t whole = queued.line.size() + 1;
        if (written >= whole) {
            written -= whole;
            continue;
        }
        if (written < queued.line.size() &&
            !writeAfterCrash(queued.line.data() + written, queued.line.size() - written))
            return;
        if (!writeAfterCrash("\n", 1)) return;
        written = 0;
    }
    for (const Queued& queued : texts_)
        if (!writeAfterCrash(queued.line.data(), queued.line.size()) || !writeAfterCrash("\n", 1)) return;
}

size_t JLineQueue::writeBatch(const std::vector<Queued>& batch) {
    // A line longer than a batch goes alone, written from where it lies,
    // and its line break after it.
    if (batch.size() == 1 && batch.front().line.size() >= writeBatchBytes) {
        const std::string& line = batch.front().line;
        const size_t written = writeOut(line);
        return written == line.size() ? written + writeOut("\n") : written;
    }
    std::string text;
    for (const Queued& queued : batch) text += queued.line + "\n";
    return writeOut(text);
}

// Writes what is queued, many lines to a write; once the queue is empty
// after a gap, the count of the lines dropped, so that it is not lost when
// no line follows.
void JLineQueue::runWriter() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return !texts_.empty() || dropped_ > 0 || ending_; });
        if (givenUp_) break;
        std::vector<Queued>& batch = inFlight_;
        batch.clear();
        inFlightDone_ = 0;
        size_t batchBytes = 0;
        while (!texts_.empty() &&
               (batch.empty() || batchBytes + texts_.front().line.size() + 1 <= writeBatchBytes)) {
            batchBytes += texts_.front().line.size() + 1;
            queuedBytes_ -= texts_.front().line.size() + 1;
            batch.push_back(std::move(texts_.front()));
            texts_.pop_front();
        }
        // Lines are dropped only while some wait, so the gap is after the last.
        if (texts_.empty() && dropped_ > 0) {
            batch.push_back(Queued{droppedNotice(false), dropped_});
            dropped_ = 0;
        }
        if (batch.empty()) break;
        lock.unlock();
        size_t written = writeBatch(batch);
        lock.lock();
        for (const Queued& queued : batch) {
            if (written >= queued.line.size() + 1) {
                written -= queued.line.size() + 1;
            } else {
                unwritten_ += queued.lines;
                written = 0;
            }
        }
        batch.clear();
        inFlightDone_ = 0;
    }
    writerEnded_ = true;
    changed_.notify_all();
}

void JLineQueue::start() {
    std::fflush(stream_);
    std::lock_guard<std::mutex> lock(mutex_);
    struct stat status;
    pipeCapacity_ = 0;
    if (::fstat(fd_, &status) == 0 && S_ISFIFO(status.st_mode)) {
        const int capacity = ::fcntl(fd_, F_GETPIPE_SZ);
        if (capacity > 0) pipeCapacity_ = static_cast<size_t>(capacity);
    }
    midLine_ = false;
    lastTaken_ = Clock::now().time_since_epoch().count();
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
    // Ended already: the process that a plug-in ended with exit() ends its
    // writers before anything else runs down.
    if (!running_) return;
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
    // Lines dropped during the run found the queue full: the stream was not
    // read. Those left at the end were not read either unless the stream
    // took bytes till then.
    const bool readTillTheEnd =
        dropped_ == 0 && Clock::now() - Clock::time_point(Clock::duration(lastTaken_)) < unreadTime;
    for (const Queued& queued : texts_) dropped_ += queued.lines;
    dropped_ += unwritten_;
    texts_.clear();
    queuedBytes_ = 0;
    unwritten_ = 0;
    if (writerEnded_) {
        lock.unlock();
        writer_.join();
        lock.lock();
        writeEndNotice(readTillTheEnd);
    } else {
        writer_.detach();
    }
    dropped_ = 0;
}

// The count of the lines given up on at the end, when the stream takes it
// within a moment; nothing else writes to it any more.
void JLineQueue::writeEndNotice(bool read) {
    if (dropped_ == 0 || pollWritable(fd_, streamPollMilliseconds) <= 0) return;
    std::lock_guard<std::mutex> hold(writing_);
    writeOwnLine(droppedNotice(read) + "\n");
}

JLineQueue::Writers::Writers() {
    standardOutput().start();
    standardError().start();
}

JLineQueue::Writers::~Writers() { endAtExit(); }

void JLineQueue::Writers::endAtExit() {
    // Both drain at once, within the one wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(drainMilliseconds);
    standardOutput().askToEnd();
    standardError().askToEnd();
    standardOutput().end(deadline);
    standardError().end(deadline);
}
