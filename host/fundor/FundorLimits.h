#pragma once

#include <cstddef>

// The bounds of fundor, in one place: each says what it bounds and why it is
// the figure it is. Every one is a count or a size that input from outside
// (a client, a file) could otherwise grow without end.

// The text that waits on a standard stream behind the line its writer takes
// next (JLineQueue.h): a line that does not fit is dropped and counted, so
// that a stream nobody reads costs a few MiB, not the host's memory.
constexpr std::size_t mostQueuedBytes = 4 << 20;

// The connections that may wait aside while a server waits for a client
// (IdleConnections.h): a browser keeps up to six to one server, and a few
// browsers may have a page of it open.
constexpr std::size_t mostWaitingAside = 16;
// The connections that may wait while a server serves, for servers that let
// them wait: a burst of clients, or a proxy's (which opens up to 512 a worker
// by default).
constexpr std::size_t mostWaitingWhileServing = 1024;
// The begun requests that one look of the idle connections takes note of;
// the rest are noted by the next, so that a look is short however many wait.
constexpr int mostNotedAtOnce = 64;
// The arrivals that one look of the kept listeners' closer takes note of; the
// rest wait for the next.
constexpr int mostArrivalsTaken = 16;

// The unread input that a close takes before it shuts a connection down
// (JSocketDescriptor.cpp): enough for a request's rest, so that the client
// reads the reply rather than a reset, and no more, so that a close is quick.
constexpr std::size_t mostDrainedBytes = 1 << 20;

// How far the canvas reaches from 0 each way, and the largest module
// (PatchText.h): drawing works in int device units, scaled, and must not
// overflow.
constexpr double mostCanvasCoordinate = 1000000;
