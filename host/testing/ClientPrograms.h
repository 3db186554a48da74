#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Programs that nobody here wrote, run as clients of the server. A test
// finds each on PATH; on a machine without it the test is skipped, except in
// CI (CI=true), where a missing client is a failure.
class RealClientTest : public ::testing::Test {
protected:
    // Finds the program and stores its path. Without it, skips or fails the
    // test: called from a fixture's SetUp, the test's body then does not run.
    void requireProgram(const std::string& name, std::string& path);
};

// What a client program wrote and how it ended.
struct ClientRun {
    std::string output;
    std::string errors;
    std::optional<int> status;  // as waitpid gives it; none when it ran out of time
    bool succeeded() const;
};

// Runs the program to its end, for at most the timeout.
ClientRun runClient(const std::string& program, const std::vector<std::string>& arguments,
                    std::chrono::milliseconds timeout);
