#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A port on 127.0.0.1 that nothing listened on a moment ago.
int freePort();

// A server started as a child process, with its stdout and stderr in a log
// file, and stopped (SIGTERM, then SIGKILL after two seconds) with the
// object.
class ServerProcess {
public:
    ServerProcess(const std::vector<std::string>& command, const std::string& logFile);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Whether the server answers `request` on the port within about ten
    // seconds of its start; false when it has exited before that.
    bool answers(int port, const std::string& request);

private:
    pid_t pid_ = -1;
};
