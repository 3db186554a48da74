#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The length of a request whose end is not known from its head.
constexpr size_t unboundedRequest = SIZE_MAX;

// Where the request in the bytes ends: its head and the Content-Length it
// names (none is a body of none, as HTTP has it for a request), or
// unboundedRequest while the head is not whole or the body comes in chunks.
size_t requestLength(std::string_view bytes);

// How fast a request must come in, so that a client on a slow link is
// served while it keeps sending, and no client holds a thread of the canvas
// with a request that never ends: no pause between its bytes (or before the
// first) longer than longestPause, and, after the first arrivalGrace, at
// least slowestRate bytes a second since the connection's turn came. A
// request of n bytes has arrivalGrace + n / slowestRate at most.
struct RequestPace {
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds longestPause{2000};
    static constexpr std::chrono::milliseconds arrivalGrace{2000};
    static constexpr size_t slowestRate = 4096;

    // The latest moment for the next byte of a request whose connection's
    // turn came at start, when received bytes came so far, the last at
    // lastByte (start for none).
    static Clock::time_point nextByteDue(Clock::time_point start, Clock::time_point lastByte,
                                         size_t received);
};
