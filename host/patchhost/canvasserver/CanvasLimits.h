#pragma once

#include <cstddef>

// The bounds of the canvas's server, in one place: each says what it bounds
// and why it is the figure it is. Each is a count or a size that a client
// could otherwise grow without end.

// A request's head (ConnectionStream.h): the library reads the head before
// any body, and a head that does not end within this is cut there.
constexpr std::size_t mostHeadBytes = 16 * 1024;
// A request's body; a larger one is refused with 413 (RequestHead.h).
constexpr std::size_t mostBodyBytes = 64 * 1024;
// The body of an edit may be larger: a paste or a removal of 20,000 modules
// is one operation. The arriving connections' bound (mostArrivingInAll)
// holds what the bodies being read take at 16 times this.
constexpr std::size_t mostEditBodyBytes = 16 * 1024 * 1024;
// The operations of one edit (EditRequest.cpp): so that one request cannot
// hold the patch lock for long, yet a paste of 20,000 modules with their
// links is one.
constexpr std::size_t mostEditsInGroup = 100000;

// The connections whose request is still coming in (ArrivingConnections.h),
// of one address and in all, so that neither one client nor a crowd of them
// holds the threads that the API and the stream of events answer on.
constexpr std::size_t mostArrivingOfOnePeer = 8;
constexpr std::size_t mostArrivingInAll = 16;
// The streams of events open at once; more are refused with 503, so that
// the API keeps threads to answer on.
constexpr int mostStreams = 32;

// What an event carries of a log line and of a broadcast value (longer ones
// travel shortened, ShortenedText.h): the page shows no more of them.
constexpr std::size_t mostLogLineBytes = 1024;
constexpr std::size_t mostValueBytes = 1024;
// An edit's label in the history and the page's "undid: ..." (EditLabel.h).
constexpr std::size_t mostLabelBytes = 160;

// The events that the canvas keeps for its streams (CanvasEvents.h), and the
// bytes of their names and data: a stream that falls further behind fetches
// the whole patch again, so that a slow tab costs the host no more.
constexpr std::size_t mostEventsKept = 4096;
constexpr std::size_t mostEventBytesKept = 8 * 1024 * 1024;
// The last lines of the log that a new stream is given first, so that a tab
// opened late shows what the run said so far.
constexpr std::size_t mostLogLinesReplayed = 500;
constexpr std::size_t mostLogBytesReplayed = 256 * 1024;

// The connections that the system holds for the server before it takes them
// (CanvasHttpServer.h): the library asks for 5, and every connection carries
// one request, so that a page and its files, or a few tabs at once, would
// wait a second for a connection that the system dropped.
constexpr int mostWaitingConnections = 128;
// What a connection whose request was refused before it was read may still
// send before it is closed: a close with bytes unread resets the connection,
// and the client may lose the refusal.
constexpr std::size_t mostRefusedDrainBytes = 1024 * 1024;

// The length of a token from a file (CanvasAccess.h): at least this much so
// that it is hard to guess, at most this much so that it travels in an
// address and a cookie as it is.
constexpr std::size_t leastTokenBytes = 16;
constexpr std::size_t mostTokenBytes = 256;
