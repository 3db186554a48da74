#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

// How long a test waits for the program before it gives up.
constexpr std::chrono::milliseconds patienceTimeout{10000};

// A folder of its own under /tmp, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& root() const { return folder_; }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }
    std::string write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;

private:
    std::string folder_;
};

// patchhost, started with the arguments (in folder when one is given).
std::unique_ptr<ChildProcess> startPatchHost(const std::vector<std::string>& arguments,
                                             const std::string& folder = std::string());

// A TCP port on 127.0.0.1 that was free a moment ago.
int freePort();

// A client connection to 127.0.0.1:port; it tries until the server listens
// or the timeout passes. Closed with the object.
class TestClient {
public:
    TestClient(int port, std::chrono::milliseconds timeout);
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool connected() const { return socket_ >= 0; }
    void send(const std::string& text);
    // Everything the server sends until it closes the connection.
    std::optional<std::string> readToEnd(std::chrono::milliseconds timeout);

private:
    int socket_ = -1;
};

// One request on a new connection, and the whole reply.
std::optional<std::string> exchange(int port, const std::string& request);

// The text with every "from" replaced by "to".
std::string replaced(std::string text, const std::string& from, const std::string& to);

// Exited normally with status 0.
bool exitedCleanly(const std::optional<int>& status);
int exitCode(const std::optional<int>& status);
