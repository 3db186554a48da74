#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// patchhost with its stdin, stdout and stderr on pipes that the test reads
// only when it asks, so that a test can leave stdout or stderr unread (a
// ChildProcess reads both whenever it waits). The pipes of stdout and stderr
// hold one page, so that a few lines fill them.
class PipedPatchHost {
public:
    explicit PipedPatchHost(const std::vector<std::string>& arguments);
    // Kills a child that still runs and reaps it.
    ~PipedPatchHost();
    PipedPatchHost(const PipedPatchHost&) = delete;
    PipedPatchHost& operator=(const PipedPatchHost&) = delete;

    pid_t pid() const { return pid_; }
    void writeInput(const std::string& text);
    void closeInput();
    void signal(int number);

    // Reads the stream (STDOUT_FILENO or STDERR_FILENO), and only that one,
    // until what came on it holds the text; false when it ends or the
    // timeout passes first.
    bool waitForText(int stream, const std::string& text, std::chrono::milliseconds timeout);
    // Reads the stream until it ends or the timeout passes; false on the
    // timeout. A pause after each read makes a reader slower than the writer.
    bool readToEnd(int stream, std::chrono::milliseconds timeout,
                   std::chrono::milliseconds pause = std::chrono::milliseconds(0));
    // All that came on the stream so far.
    const std::string& text(int stream) const;
    // How many bytes wait in the stream's pipe, unread.
    int unreadBytes(int stream) const;

    // Waits for the end without reading a pipe, and gives the status as
    // waitpid gives it; nothing when it has not ended in time.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

private:
    // Takes what the stream's pipe has, waiting until the deadline; false
    // once it has ended, or the deadline passed with nothing to take.
    bool readSome(int stream, std::chrono::steady_clock::time_point deadline);

    pid_t pid_ = -1;
    int input_ = -1;
    int pipes_[3] = {-1, -1, -1};
    std::string texts_[3];
    std::optional<int> status_;
};
