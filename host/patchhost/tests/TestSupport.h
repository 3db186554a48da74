#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"

// How long a test waits for the program before it gives up.
constexpr std::chrono::milliseconds patienceTimeout{10000};

// patchhost, started with the arguments (in folder when one is given).
std::unique_ptr<ChildProcess> startPatchHost(const std::vector<std::string>& arguments,
                                             const std::string& folder = std::string());

// One request on a new connection, and the whole reply.
std::optional<std::string> exchange(int port, const std::string& request);

// The text with every "from" replaced by "to".
std::string replaced(std::string text, const std::string& from, const std::string& to);

// The lines that load the tests' FifoReader plug-in and make a module of it
// that reads the FIFO: a value on its "enabled" holds the thread that
// delivers it until a writer of the FIFO has come and gone.
std::string fifoReaderModule(const std::string& name, const std::string& fifo);

// Exited normally with status 0.
bool exitedCleanly(const std::optional<int>& status);
int exitCode(const std::optional<int>& status);
