#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A program run as a child process, with pipes on its stdin, stdout and
// stderr. Every wait is bounded by its timeout; the destructor kills a child
// that still runs and reaps it.
class ChildProcess {
public:
    using Lines = std::vector<std::string>;

    // Starts program with the arguments, in folder when one is given.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& folder = std::string());
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void writeInput(const std::string& text);
    void closeInput();
    void signal(int number);

    // Waits until what the child wrote on stdout satisfies the condition.
    bool waitForOutput(const std::function<bool(const Lines&)>& condition, std::chrono::milliseconds timeout);
    // Waits until stdout holds the line.
    bool waitForLine(const std::string& line, std::chrono::milliseconds timeout);
    // Waits until stderr holds the text.
    bool waitForErrorText(const std::string& text, std::chrono::milliseconds timeout);
    // Waits for the child's end and gives its status as waitpid gives it;
    // nothing when it has not ended in time.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

    // The child's process id, for calls that act on it (prlimit).
    pid_t pid() const { return pid_; }
    Lines outputLines() const;
    const std::string& output() const { return output_; }
    const std::string& errors() const { return errors_; }

private:
    using Clock = std::chrono::steady_clock;
    // Takes what the pipes hold, waiting until the deadline for something to
    // come; false once both pipes have ended.
    bool readPipes(Clock::time_point deadline);
    bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    int input_ = -1, outputPipe_ = -1, errorPipe_ = -1;
    std::string output_, errors_;
    std::optional<int> status_;
};
