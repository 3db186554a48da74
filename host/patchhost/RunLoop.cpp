#include "RunLoop.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "fundor/JPatchLock.h"

namespace {

// How much of stdin one read takes.
constexpr size_t readChunkBytes = 4096;

bool stopAsked(int stopFd) {
    pollfd stop = {stopFd, POLLIN, 0};
    return ::poll(&stop, 1, 0) > 0;
}

// Hands every whole line in pending to the handler; false when it ends the
// run. Once a stop was asked for, no further line starts, however many came.
bool handleLines(int stopFd, std::string& pending, const LineHandler& lines) {
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
        if (stopAsked(stopFd)) return false;
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!lines(line)) return false;
    }
    return true;
}

// Reads what stdin has; false when the run ends (end of input, a stop, or
// the handler said so). The last line may lack its line break.
bool readInput(int stopFd, std::string& pending, const LineHandler& lines) {
    char buffer[readChunkBytes];
    ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (got <= 0) {
        if (handleLines(stopFd, pending, lines) && !pending.empty() && !stopAsked(stopFd)) lines(pending);
        return false;
    }
    pending.append(buffer, static_cast<size_t>(got));
    return handleLines(stopFd, pending, lines);
}

}  // namespace

bool runUntilStopped(int stopFd, const LineHandler& lines, std::string& error) {
    pollfd waiting[2] = {{stopFd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    nfds_t count = lines ? 2 : 1;
    std::string pending;
    for (;;) {
        int ready;
        {
            JPatchLock::LetGo waitingForInput;
            ready = ::poll(waiting, count, -1);
        }
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            error = std::string("cannot wait: ") + std::strerror(errno);
            return false;
        }
        if (waiting[0].revents) return true;
        if (count == 2 && waiting[1].revents && !readInput(stopFd, pending, lines)) return true;
    }
}
