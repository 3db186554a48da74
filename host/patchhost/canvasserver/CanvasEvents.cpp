#include "canvasserver/CanvasEvents.h"

void CanvasEvents::post(std::string name, std::string data) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (name == "log") {
            logLines_.push_back(Event{name, data});
            if (logLines_.size() > logLinesReplayed) logLines_.pop_front();
        }
        keptBytes_ += name.size() + data.size();
        kept_.push_back(Event{std::move(name), std::move(data)});
        while (kept_.size() > eventsKept || (keptBytes_ > bytesKept && kept_.size() > 1)) {
            keptBytes_ -= kept_.front().name.size() + kept_.front().data.size();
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
    if (next < first_) {
        events.push_back(Event{"patch", "{}"});
        next = first_;
    }
    for (; next < first_ + kept_.size(); ++next) events.push_back(kept_[next - first_]);
    return true;
}

void CanvasEvents::close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    posted_.notify_all();
}
