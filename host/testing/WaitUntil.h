#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Looks at the condition every millisecond, on the caller's thread, until it
// holds; false when the timeout passes first.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    constexpr std::chrono::milliseconds pollPause{1};
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(pollPause);
    }
    return true;
}
