// What the host's stdout writer costs for one long line (a Print of a large
// text): a 50 MB line written through JLineQueue into a pipe that a thread
// reads at full speed, against one write() of the same bytes into the same
// kind of pipe. The time runs from the call to the reader's last byte; the
// best of several rounds, as a ratio beside its target. Judges nothing.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fundor/JLineQueue.h"

namespace {

constexpr size_t lineBytes = 50 << 20;
constexpr int rounds = 5;
constexpr double timeTarget = 1.5;  // times the one write
constexpr size_t readBufferBytes = 64 << 10;

using Clock = std::chrono::steady_clock;

// Reads the pipe until `expected` bytes came; false when it ended first.
bool readAll(int fd, size_t expected) {
    std::vector<char> buffer(readBufferBytes);
    size_t got = 0;
    while (got < expected) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// The seconds from the start of `write` to the reader's last byte, with the
// write end of a new pipe for `write` to write to.
bool timeThroughPipe(size_t expected, const std::function<void(int)>& write, double& seconds) {
    int ends[2];
    if (::pipe(ends) != 0) return false;
    bool complete = false;
    Clock::time_point done;
    std::thread reader([&] {
        complete = readAll(ends[0], expected);
        done = Clock::now();
    });
    const Clock::time_point start = Clock::now();
    write(ends[1]);
    // A writer that gave up leaves the reader at the end of the pipe.
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    seconds = std::chrono::duration<double>(done - start).count();
    return complete;
}

void writeWhole(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// The line, handed over as Print hands over the line it made, through the
// host's stdout queue, stdout being the pipe for the while; the queue's
// writers end after the reader has had every byte.
void writeThroughQueue(int fd, std::string& line, int savedStdout) {
    std::fflush(stdout);
    ::dup2(fd, STDOUT_FILENO);
    {
        JLineQueue::Writers writers;
        JLineQueue::standardOutput().writeLine(std::move(line));
    }
    ::dup2(savedStdout, STDOUT_FILENO);
}

}  // namespace

int main() {
    const std::string line(lineBytes, 'x');
    const int savedStdout = ::dup(STDOUT_FILENO);
    double plainBest = 1e9, queueBest = 1e9;
    for (int round = 0; round < rounds; ++round) {
        double seconds = 0;
        if (!timeThroughPipe(
                line.size(), [&](int fd) { writeWhole(fd, line); }, seconds))
            return 2;
        plainBest = std::min(plainBest, seconds);
        std::string handed = line;
        if (!timeThroughPipe(
                line.size() + 1, [&](int fd) { writeThroughQueue(fd, handed, savedStdout); }, seconds)) {
            std::fprintf(stderr, "the line did not reach the pipe whole\n");
            return 2;
        }
        queueBest = std::min(queueBest, seconds);
    }
    std::printf("stdout writer: one %zu MiB line through a pipe read at full speed, best of %d rounds\n",
                lineBytes >> 20, rounds);
    std::printf("target: %.1fx one write of the same bytes\n", timeTarget);
    std::printf("%-26s %9s %9s %6s\n", "line", "write ms", "queue ms", "ratio");
    std::printf("%-26s %9.1f %9.1f %6.2f\n", "50 MiB, no line break", plainBest * 1e3, queueBest * 1e3,
                queueBest / plainBest);
    return 0;
}
