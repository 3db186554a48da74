#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The lines that the host writes on one of its standard streams: on stdout
// what Print prints, the watched broadcasts and the console's replies; on
// stderr the debug log and the host's own messages. While a Writers object
// lives, a line is queued and a thread of the queue writes it, so that a
// stream that nobody reads (a full pipe, a paused terminal) never stalls the
// thread that writes the line. Without one a line is written at once.
class JLineQueue {
public:
    // At most mostQueuedBytes (FundorLimits.h) wait behind the line the
    // writer takes next; a line that does not fit is dropped and counted,
    // and a line that gives the count takes the place of the gap.
    // How long the end of Writers waits for the streams to take what is
    // queued, before it gives up on the rest.
    static constexpr int drainMilliseconds = 1000;

    static JLineQueue& standardOutput();
    static JLineQueue& standardError();

    // Writes one line with its control bytes escaped (escapeControlBytes);
    // the line break is added. Safe from any thread; the lines of two
    // threads never mix. Never waits for the stream while Writers run. A
    // line handed over whole (a temporary) that needs no escape is not copied.
    void writeLine(std::string line);

    // Hands every line that writeLine writes from now on, escaped, to the
    // copy as well, on the writing thread; null stops it. Safe from any
    // thread; the copy must not write on this stream itself.
    using Copy = std::function<void(const std::string& line)>;
    void setCopy(Copy copy);

    // Writes the line, escaped, only when the stream takes it at once: the
    // last words of a process that ends with _exit. It never waits for the
    // stream, and for the writer thread only a moment (100 ms), in case it
    // is in the middle of a write; it uses no stdio, whose lock a thread
    // blocked on the stream may hold. Safe from any thread.
    void writeAtOnce(const std::string& line);

    // The last words of a process that crashed, from its signal handler:
    // writes what the queue holds and the writer has not written yet, as
    // far as that is safe. Only when neither the writer's write nor the
    // queue is held by another thread for more than a moment, and only what
    // the stream takes within a moment; it allocates nothing, uses no stdio,
    // and leaves both locks taken (the process ends). Async-signal-safe but
    // for the try of a lock (pthread_mutex_trylock, which takes no lock of
    // the C library's own).
    void writeQueuedAfterCrash();

    // Runs the writer threads of both queues for its lifetime; one at a
    // time, made and ended on the host's thread. The end waits
    // drainMilliseconds for both queues to drain, then a moment more for the
    // writers to see they were given up on; the lines that did not get out
    // are counted in a last notice, written if the stream takes it at once.
    class Writers {
    public:
        Writers();
        ~Writers();
        // What the end does, for a process that ends by exit() (a plug-in
        // that calls it), whose stack is never unwound; once it was done,
        // the end does nothing more. Nothing while no Writers run.
        static void endAtExit();
        Writers(const Writers&) = delete;
        Writers& operator=(const Writers&) = delete;
    };

    JLineQueue(const JLineQueue&) = delete;
    JLineQueue& operator=(const JLineQueue&) = delete;

private:
    JLineQueue(std::FILE* stream, const char* streamName);

    void start();
    void askToEnd();
    void end(std::chrono::steady_clock::time_point deadline);
    // One queued line, without its line break: a line written, or the
    // notice of a gap, which stands for the lines it counts.
    struct Queued {
        std::string line;
        long lines;
    };

    void runWriter();
    // Writes the text, as far as the stream takes it; what it wrote counts
    // in inFlightDone_ too.
    size_t writeOut(std::string_view text);
    // Writes the bytes if the stream takes them within crashWaitMilliseconds;
    // async-signal-safe. False once it does not.
    bool writeAfterCrash(const char* text, size_t length);
    // Writes the lines of a batch, each with its line break; gives how many
    // of their bytes were written.
    size_t writeBatch(const std::vector<Queued>& batch);
    // How much one write may take without waiting, once poll saw room: the
    // whole of a pipe that holds nothing, else PIPE_BUF.
    size_t writableBytes() const;
    bool fits(size_t bytes) const;
    void enqueue(std::string line, long lines);
    // The line that counts the dropped lines and says why they were: the
    // stream was not read, or it was but the run ended first.
    std::string droppedNotice(bool read) const;
    void writeEndNotice(bool read);
    // Writes a line of the queue's own (a notice, last words) in one write,
    // on a line of its own. Called holding writing_.
    void writeOwnLine(std::string text);

    std::FILE* const stream_;
    const int fd_;
    const char* const streamName_;
    std::mutex mutex_;
    std::mutex copyMutex_;
    Copy copy_;
    std::condition_variable changed_;
    std::deque<Queued> texts_;
    size_t queuedBytes_ = 0;
    long dropped_ = 0;
    // Lines of the writer's last batch that it did not write: given up on.
    long unwritten_ = 0;
    bool running_ = false;
    bool ending_ = false;
    bool writerEnded_ = false;
    std::atomic<bool> givenUp_{false};
    // When the stream last took bytes, in steady_clock ticks.
    std::atomic<std::chrono::steady_clock::rep> lastTaken_{0};
    // The capacity of the pipe that the stream is, or 0 when it is none.
    size_t pipeCapacity_ = 0;
    // Whether the last write to the stream ended inside a line. Guarded by
    // writing_.
    bool midLine_ = false;
    std::thread writer_;
    // The batch that the writer writes now, and how many of its bytes (each
    // line with its line break) are written: set under mutex_, advanced
    // under writing_, so that a crash report that holds both sees what is
    // left of it.
    std::vector<Queued> inFlight_;
    size_t inFlightDone_ = 0;
    // Held by whoever writes to the stream's descriptor, only for a write
    // that the stream was just seen ready to take, so that writeAtOnce never
    // finds the room it saw taken by the writer.
    std::mutex writing_;
};
