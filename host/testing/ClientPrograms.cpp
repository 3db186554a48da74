/*
 * Finds client programs on PATH and runs them for a test. A fixture calls requireProgram first,
 * which stores a path or ends in a skip or a failure; runClient then starts that path as a child
 * and gathers its status and output.
 */
#include "testing/ClientPrograms.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "testing/ChildProcess.h"

namespace {

bool inContinuousIntegration() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

std::string programOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty entry, which a shell takes as the current folder, is passed over.
        if (folder.empty()) continue;
        std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::string();
}

}  // namespace

void RealClientTest::requireProgram(const std::string& name, std::string& path) {
    path = programOnPath(name);
    if (!path.empty()) return;
    if (inContinuousIntegration()) FAIL() << name << " is not installed, and CI=true needs every client";
    GTEST_SKIP() << name << " is not installed";
}

// A run that timed out has no status, and one killed by a signal fails WIFEXITED; neither is a
// success.
bool ClientRun::succeeded() const { return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0; }

ClientRun runClient(const std::string& program, const std::vector<std::string>& arguments,
                    std::chrono::milliseconds timeout) {
    ChildProcess child(program, arguments);
    // A client that reads stdin then meets its end instead of waiting for input until the timeout.
    child.closeInput();
    ClientRun run;
    run.status = child.waitForExit(timeout);
    run.output = child.output();
    run.errors = child.errors();
    return run;
}
