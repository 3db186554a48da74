/*
 * Spawns patchhost with a pipe on each of its three standard streams, and moves bytes through them
 * only inside the calls that a test makes. waitForText and readToEnd both loop over readSome,
 * which appends to the stream's text and sets its descriptor to -1 at the end, so that later calls
 * can tell an ended stream from an open one. waitForExit stores the status it reaps, and the
 * destructor relies on that to know whether a child is left to kill.
 */
#include "PipedPatchHost.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "testing/WaitUntil.h"

extern char** environ;

namespace {

// The smallest size of a pipe: one page.
constexpr int pipeBytes = 4096;

}  // namespace

PipedPatchHost::PipedPatchHost(const std::vector<std::string>& arguments) {
    // Indexed by stream number, then 0 for the read end and 1 for the write end. Close-on-exec
    // matters: a child that inherited the write end of its own stdin would never see that input
    // end. The copies that dup2 makes do not carry the flag.
    int ends[3][2];
    for (auto& pair : ends)
        if (::pipe2(pair, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> words = {PATCHHOST};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[STDIN_FILENO][0], STDIN_FILENO);
    for (int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        ::fcntl(ends[stream][1], F_SETPIPE_SZ, pipeBytes);
        posix_spawn_file_actions_adddup2(&actions, ends[stream][1], stream);
    }
    int failure = ::posix_spawn(&pid_, PATCHHOST, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[STDIN_FILENO][0]);
    input_ = ends[STDIN_FILENO][1];
    // While the parent held a write end, a read here would block after the child's exit instead of
    // reporting the end.
    for (int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        ::close(ends[stream][1]);
        pipes_[stream] = ends[stream][0];
    }
    if (failure != 0) throw std::runtime_error("cannot start patchhost");
}

PipedPatchHost::~PipedPatchHost() {
    closeInput();
    // Once status_ is set the child is reaped, and its pid may belong to another process.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : pipes_)
        if (fd >= 0) ::close(fd);
}

void PipedPatchHost::writeInput(const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        ssize_t put = ::write(input_, text.data() + written, text.size() - written);
        if (put <= 0) throw std::runtime_error("cannot write to patchhost");
        written += static_cast<size_t>(put);
    }
}

void PipedPatchHost::closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

void PipedPatchHost::signal(int number) { ::kill(pid_, number); }

bool PipedPatchHost::readSome(int stream, std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    int& fd = pipes_[stream];
    if (fd < 0) return false;
    auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
    pollfd pipe = {fd, POLLIN, 0};
    // A passed deadline still polls once, with 0 ms. Rounding down to whole milliseconds can end a
    // poll slightly early; returning true then makes the caller try again.
    if (::poll(&pipe, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0)
        return steady_clock::now() < deadline;
    char buffer[65536];
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
        texts_[stream].append(buffer, static_cast<size_t>(got));
        return true;
    }
    ::close(fd);
    fd = -1;
    return false;
}

bool PipedPatchHost::waitForText(int stream, const std::string& text, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // Only what came since the last look can complete the text.
    size_t from = 0;
    while (texts_[stream].find(text, from) == std::string::npos) {
        // Steps back by the text's length, so that a text split across two reads is found: with
        // 100 bytes held and a text of 4, the next search starts at 96.
        from = texts_[stream].size() - std::min(texts_[stream].size(), text.size());
        if (!readSome(stream, deadline)) return texts_[stream].find(text, from) != std::string::npos;
    }
    return true;
}

bool PipedPatchHost::readToEnd(int stream, std::chrono::milliseconds timeout,
                               std::chrono::milliseconds pause) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (readSome(stream, deadline)) std::this_thread::sleep_for(pause);
    return pipes_[stream] < 0;
}

const std::string& PipedPatchHost::text(int stream) const { return texts_[stream]; }

std::optional<int> PipedPatchHost::waitForExit(std::chrono::milliseconds timeout) {
    waitUntil(
        [&] {
            int status = 0;
            if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
            return status_.has_value();
        },
        timeout);
    return status_;
}

int PipedPatchHost::unreadBytes(int stream) const {
    int bytes = 0;
    if (pipes_[stream] < 0 || ::ioctl(pipes_[stream], FIONREAD, &bytes) != 0) return 0;
    return bytes;
}
