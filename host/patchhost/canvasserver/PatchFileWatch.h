#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "canvasserver/CanvasEvents.h"
#include "patch/PatchDocument.h"

// Looks at the patch's file every lookInterval while it lives, and posts
// "file" {"changed": true} once another program has changed it since the
// host read or last saved it (the document's fileStamp), {"changed": false}
// once that no longer holds (a save over it, a reload, the old bytes back).
// The host saves by renaming a new file over the old one, so the file is
// looked up by its path each time, never held open. Its thread holds the
// patch lock only to read the stamp, or to keep the new one of a file that
// was written with the same bytes or only touched. Made on the main thread;
// destroyed there without the patch lock held, before the document goes.
class PatchFileWatch {
public:
    static constexpr std::chrono::milliseconds lookInterval{500};

    PatchFileWatch(PatchDocument& document, std::string path, CanvasEvents& events);
    ~PatchFileWatch();
    PatchFileWatch(const PatchFileWatch&) = delete;
    PatchFileWatch& operator=(const PatchFileWatch&) = delete;

    // Whether the file was changed by another program, as last looked. Any thread.
    bool changed() const { return changed_; }
    // The host has just saved the file or read it again, and keeps its stamp:
    // the tabs hear at once that nothing of another program is unseen.
    // Holding the patch lock.
    void keptByTheHost();

private:
    void watchUntilStopped();
    void look();

    PatchDocument& document_;
    const std::string path_;
    CanvasEvents& events_;
    std::atomic<bool> changed_{false};
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread watcher_;
};
