/*
 * Installs itself as the debug sink and stores the lines under its own mutex, so that a test can
 * read, or wait for, what other threads log.
 */
#include "pictel/JDebugCapture.h"

#include <algorithm>

#include "pictel/JDebugSink.h"

JDebugCapture::JDebugCapture() {
    setDebugSink([this](const std::string& line) { add(line); });
}

// Takes the log mutex, so a delivery under way ends before the members go.
JDebugCapture::~JDebugCapture() { setDebugSink(nullptr); }

std::vector<std::string> JDebugCapture::lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

bool JDebugCapture::contains(const std::string& line) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

bool JDebugCapture::waitFor(const std::string& line, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The lines already stored are searched first, so an earlier match returns at once; a timeout
    // gives false.
    return added_.wait_for(lock, timeout,
                           [&] { return std::find(lines_.begin(), lines_.end(), line) != lines_.end(); });
}

void JDebugCapture::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

void JDebugCapture::add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
    added_.notify_all();
}
