/*
 * Runs a program with its input, output and errors on pipes and lets the caller wait for what it
 * writes. The constructor forks and keeps the parent's three pipe ends. The waiting methods all go
 * through waitUntil, which calls readPipes to gather text until a condition holds, time runs out
 * or both pipes have ended. Output is therefore read only while somebody waits.
 */
#include "testing/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& folder) {
    int in[2], out[2], err[2];
    // Close-on-exec keeps the child from holding spare pipe ends, such as the writing end of its
    // own input, which would hide the end of that input from it. The copies that dup2 makes do not
    // carry the flag.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // Built before the fork, since allocating memory is not allowed in the child of a threaded
    // process. argv points into these strings, so they must not change afterwards.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // Only calls that are safe after fork in a threaded process.
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        // A blocked signal stays blocked through exec, so the mask is emptied for the new program.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
        // No search through PATH is made, and a relative program is looked up from the new folder.
        // If it cannot be run, the child ends with 127.
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    // While the parent held a writing end itself, reading would never come to an end.
    close(out[1]);
    close(err[1]);
    input_ = in[1];
    outputPipe_ = out[0];
    errorPipe_ = err[0];
    if (pid_ < 0) throw std::runtime_error("fork failed");
}

ChildProcess::~ChildProcess() {
    closeInput();
    // A child already waited for is left alone, as its number may belong to another process by
    // now. Otherwise it is killed and then collected, so that no zombie remains.
    if (!status_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (outputPipe_ >= 0) close(outputPipe_);
    if (errorPipe_ >= 0) close(errorPipe_);
}

void ChildProcess::writeInput(const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        ssize_t put = write(input_, text.data() + written, text.size() - written);
        if (put <= 0) throw std::runtime_error("cannot write to the child");
        // A pipe may take just part of the text, so the loop goes on from where the last write
        // stopped.
        written += static_cast<size_t>(put);
    }
}

void ChildProcess::closeInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
}

void ChildProcess::signal(int number) { kill(pid_, number); }

// Says false only when both pipes have ended. A wait without data is true, and waitUntil looks at
// the deadline itself.
bool ChildProcess::readPipes(Clock::time_point deadline) {
    // poll passes over a negative descriptor, so a pipe that has ended can stay in the list.
    pollfd pipes[2] = {{outputPipe_, POLLIN, 0}, {errorPipe_, POLLIN, 0}};
    if (outputPipe_ < 0 && errorPipe_ < 0) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Time already past is held at 0, because poll takes a negative time as waiting for ever.
    if (poll(pipes, 2, static_cast<int>(std::max<long long>(left, 0))) <= 0) return true;
    std::string* texts[2] = {&output_, &errors_};
    int* ends[2] = {&outputPipe_, &errorPipe_};
    for (int n = 0; n < 2; ++n) {
        if (!pipes[n].revents) continue;
        char buffer[4096];
        ssize_t got = read(*ends[n], buffer, sizeof buffer);
        if (got > 0) {
            texts[n]->append(buffer, static_cast<size_t>(got));
        } else {
            close(*ends[n]);
            *ends[n] = -1;
        }
    }
    return true;
}

bool ChildProcess::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    Clock::time_point deadline = Clock::now() + timeout;
    while (!condition()) {
        // Asked one last time, so the answer fits all the text read so far.
        if (Clock::now() >= deadline || !readPipes(deadline)) return condition();
    }
    return true;
}

bool ChildProcess::waitForOutput(const std::function<bool(const Lines&)>& condition,
                                 std::chrono::milliseconds timeout) {
    return waitUntil([&] { return condition(outputLines()); }, timeout);
}

bool ChildProcess::waitForLine(const std::string& line, std::chrono::milliseconds timeout) {
    // Each byte is looked at once, so that a long output costs no more
    // than reading it: checked is where the line that may still grow
    // begins, scanned how far it has been looked through.
    size_t checked = 0, scanned = 0;
    return waitUntil(
        [&] {
            // With "ab\ncd" read, "ab" is compared and checked moves to 3; the unfinished "cd" is
            // then compared below, so a line counts before its newline has come.
            for (size_t end; (end = output_.find('\n', scanned)) != std::string::npos;
                 checked = scanned = end + 1)
                if (output_.compare(checked, end - checked, line) == 0) return true;
            scanned = output_.size();
            return output_.compare(checked, std::string::npos, line) == 0;
        },
        timeout);
}

bool ChildProcess::waitForErrorText(const std::string& text, std::chrono::milliseconds timeout) {
    return waitUntil([&] { return errors_.find(text) != std::string::npos; }, timeout);
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    // A child can be collected only once, so the first status is kept for later calls.
    if (status_) return status_;
    // Both pipes end when the child has gone; then waitpid returns at once.
    if (!waitUntil([&] { return outputPipe_ < 0 && errorPipe_ < 0; }, timeout)) return std::nullopt;
    int status = 0;
    // This is the status as waitpid gives it, not the bare exit code: it needs WIFEXITED and
    // WEXITSTATUS to be read.
    if (waitpid(pid_, &status, 0) == pid_) status_ = status;
    return status_;
}

// Splits the whole output anew at each call; a last line without its newline is included.
ChildProcess::Lines ChildProcess::outputLines() const {
    Lines lines;
    std::istringstream text(output_);
    std::string line;
    while (std::getline(text, line)) lines.push_back(line);
    return lines;
}
