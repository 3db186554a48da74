/*
 * Numbers events without storing the numbers: an event's number is first_ plus its place in kept_,
 * so trimming the front moves first_ on and a reader holds only its own next number. A stream gets
 * that number from open, then passes it to waitFrom again and again. One mutex guards both queues,
 * their byte counts, first_ and closed_.
 */
#include "canvasserver/CanvasEvents.h"

namespace {

size_t bytesOf(const CanvasEvents::Event& event) {
    return event.name.size() + (event.data ? event.data->size() : 0) +
           (event.shortData ? event.shortData->size() : 0);
}

}  // namespace

void CanvasEvents::post(std::string name, std::string data) {
    post(Event{std::move(name), std::make_shared<const std::string>(std::move(data)), nullptr});
}

void CanvasEvents::postWithShortForm(std::string name, std::string shortData, std::string data) {
    post(Event{std::move(name), data.empty() ? nullptr : std::make_shared<const std::string>(std::move(data)),
               std::make_shared<const std::string>(std::move(shortData))});
}

void CanvasEvents::post(Event event) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (event.name == "log") {
            logBytes_ += event.data->size();
            logLines_.push_back(event);
            // Unlike kept_ below, the log makes no exception for its newest line: one larger than
            // mostLogBytesReplayed empties the queue, itself included.
            while (logLines_.size() > mostLogLinesReplayed || logBytes_ > mostLogBytesReplayed) {
                logBytes_ -= logLines_.front().data->size();
                logLines_.pop_front();
            }
        }
        // Counted before the move below takes the event's contents.
        keptBytes_ += bytesOf(event);
        kept_.push_back(std::move(event));
        while (kept_.size() > mostEventsKept || (keptBytes_ > mostEventBytesKept && kept_.size() > 1)) {
            keptBytes_ -= bytesOf(kept_.front());
            kept_.pop_front();
            ++first_;
        }
    }
    posted_.notify_all();
}

uint64_t CanvasEvents::next() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return first_ + kept_.size();
}

uint64_t CanvasEvents::open(std::vector<Event>& replay) const {
    std::lock_guard<std::mutex> lock(mutex_);
    replay.assign(logLines_.begin(), logLines_.end());
    return first_ + kept_.size();
}

bool CanvasEvents::waitFrom(uint64_t& next, std::vector<Event>& events, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    posted_.wait_for(lock, timeout, [&] { return closed_ || next < first_ + kept_.size(); });
    if (closed_) return false;
    // With first_ at 10 and five events kept, a reader at 7 gets a "patch" event, then 10 to 14,
    // and ends at 15; one at 12 starts at kept_[2].
    if (next < first_) {
        events.push_back(Event{"patch", std::make_shared<const std::string>("{}"), nullptr});
        next = first_;
    }
    for (; next < first_ + kept_.size(); ++next) events.push_back(kept_[next - first_]);
    return true;
}

void CanvasEvents::close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so that no reader can find it false and then miss the wake-up
        // before its wait begins.
        closed_ = true;
    }
    posted_.notify_all();
}
