#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// Collects the debug log while it lives, for tests.
class JDebugCapture {
public:
    JDebugCapture();
    ~JDebugCapture();
    JDebugCapture(const JDebugCapture&) = delete;
    JDebugCapture& operator=(const JDebugCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(const std::string& line) const;
    // Waits until a line equal to the given one has been written.
    bool waitFor(const std::string& line, std::chrono::milliseconds timeout);
    void clear();

private:
    void add(const std::string& line);

    mutable std::mutex mutex_;
    std::condition_variable added_;
    std::vector<std::string> lines_;
};
