#pragma once

#include <string>

// The lines that a patch writes on stdout: what Print prints, the watched
// broadcasts and the console's replies. While a Writer runs, a line is
// queued and its thread writes it, so that a stdout that nobody reads (a
// full pipe, a paused terminal) never stalls the thread that delivers.
// Without a Writer a line is written at once.
class JStdoutQueue {
public:
    // At most this much text waits; a line that does not fit is dropped and
    // counted, and the count takes its place once the reader catches up.
    static constexpr size_t queuedBytesLimit = 4 << 20;
    // How long the end of a Writer waits for stdout to take what is queued,
    // before it gives up on the rest.
    static constexpr int drainMilliseconds = 1000;

    // Writes one line; the line break is added. Safe from any thread; the
    // lines of two threads never mix. Never waits for stdout while a Writer runs.
    static void writeLine(const std::string& line);

    // Runs the writer thread for its lifetime; one at a time, made and
    // ended on the host's thread. The end waits drainMilliseconds for the
    // queue to drain, then a moment more for the writer to see it was given up.
    class Writer {
    public:
        Writer();
        ~Writer();
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;
    };
};
