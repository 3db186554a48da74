#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "canvasserver/CanvasLimits.h"

// The events of the canvas, for every open tab: one sequence that any
// thread posts to and each tab's stream reads at its own pace. It keeps the
// last mostEventsKept events, and no more of them than mostEventBytesKept bytes of names
// and data (always the newest one); a stream that falls further behind
// skips what it missed and gets a "patch" event instead, which makes its
// page fetch the whole patch again. "log" events are kept apart as well,
// for the streams that open later, as many as mostLogLinesReplayed and
// mostLogBytesReplayed allow. An event's data is shared by every stream that
// reads it, never copied for each. Never blocks a poster beyond its own
// short lock.
//
// An event may come in two forms: its whole data and a short one, which
// the streams that ask for it take (a move of many modules by one offset,
// named by the modules and the offset). A stream that takes the whole form
// of an event posted without it (none was open when it was posted) gets a
// "patch" event in its place.
class CanvasEvents {
public:
    struct Event {
        std::string name;
        // The data line: JSON text without line breaks; null when only
        // the short form was posted.
        std::shared_ptr<const std::string> data;
        std::shared_ptr<const std::string> shortData;
    };

    // Any thread.
    void post(std::string name, std::string data);
    // The event in its short form, and its whole one unless that is empty.
    void postWithShortForm(std::string name, std::string shortData, std::string data);
    // The number of the next event to be posted: where a new stream starts.
    uint64_t next() const;
    // Where a new stream starts, with the log lines so far (the last that
    // the bounds keep) as "log" events in replay, taken at one moment so
    // that no line is lost or given twice.
    uint64_t open(std::vector<Event>& replay) const;
    // Waits up to timeout for events from number next on, moves them into
    // events and next past them. False once closed.
    bool waitFrom(uint64_t& next, std::vector<Event>& events, std::chrono::milliseconds timeout);
    // Ends every wait, now and later: the server is stopping.
    void close();

private:
    void post(Event event);

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Event> kept_;
    std::deque<Event> logLines_;
    // The bytes of data in logLines_.
    size_t logBytes_ = 0;
    // The bytes of names and data in kept_.
    size_t keptBytes_ = 0;
    // The number of kept_.front().
    uint64_t first_ = 0;
    bool closed_ = false;
};
