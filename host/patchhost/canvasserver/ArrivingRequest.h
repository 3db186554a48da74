#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

// Whether the bytes a connection has brought so far hold a whole request:
// its head, and a body of the Content-Length it names when that is no more
// than largestBody. A body larger than that, or one sent in chunks, counts
// once the head is whole: the server refuses the first, and reads the
// second with its own timeouts.
bool holdsWholeRequest(std::string_view bytes, size_t largestBody);

// The length of a request whose end is not known from its head.
constexpr size_t unboundedRequest = SIZE_MAX;

// Where the request in the bytes ends: its head and the Content-Length it
// names (none is a body of none, as HTTP has it for a request), or
// unboundedRequest while the head is not whole or the body comes in chunks.
size_t requestLength(std::string_view bytes);

// How often a wait for a request asks whether to stop.
constexpr std::chrono::milliseconds stopCheckInterval{100};

// Waits, without taking them, until the bytes waiting on the socket hold a
// whole request, the client ends or fails, or more than peekLimit bytes
// wait; false when the time runs out first, or stopping() turns true (it is
// asked every stopCheckInterval). Never blocks past the timeout. length is
// the requestLength of what was seen.
bool requestArrives(int socket, std::chrono::milliseconds timeout, size_t largestBody, size_t peekLimit,
                    const std::function<bool()>& stopping, size_t& length);
