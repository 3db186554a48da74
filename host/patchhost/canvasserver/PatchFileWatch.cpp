/*
 * A thread of its own compares the file with the document's stamp and posts an event only when the
 * answer flips. The flag is swapped atomically, as keptByTheHost may clear it from another thread.
 */
#include "canvasserver/PatchFileWatch.h"

#include "canvasserver/PatchJson.h"
#include "fundor/JPatchLock.h"

PatchFileWatch::PatchFileWatch(PatchDocument& document, std::string path, CanvasEvents& events)
    : document_(document),
      path_(std::move(path)),
      events_(events),
      watcher_([this] { watchUntilStopped(); }) {}

PatchFileWatch::~PatchFileWatch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so that the watcher cannot miss the wake between testing the flag
        // and going to sleep.
        stopping_ = true;
    }
    stop_.notify_all();
    // A look under way may still need the patch lock, so a caller holding it would wait here
    // forever.
    watcher_.join();
}

void PatchFileWatch::keptByTheHost() {
    if (changed_.exchange(false)) events_.post("file", jsonText({{"changed", false}}));
}

void PatchFileWatch::watchUntilStopped() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_.wait_for(lock, lookInterval, [this] { return stopping_; })) {
        lock.unlock();
        look();
        lock.lock();
    }
}

void PatchFileWatch::look() {
    FileStamp known;
    {
        JPatchLock::Hold patch;
        known = document_.fileStamp;
    }
    // Read, when it must be, without the patch lock: the patch runs on.
    FileStamp now;
    const bool changed = changedSince(path_, known, now);
    if (!changed && now.exists && !(now == known)) {
        JPatchLock::Hold patch;
        // Unless a save came meanwhile, with a stamp of its own.
        if (document_.fileStamp == known) document_.fileStamp = now;
    }
    if (changed_.exchange(changed) != changed) events_.post("file", jsonText({{"changed", changed}}));
}
