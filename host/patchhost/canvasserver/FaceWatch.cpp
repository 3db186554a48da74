#include "canvasserver/FaceWatch.h"

#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>

#include "canvasserver/PatchJson.h"
#include "canvasserver/ShortenedText.h"
#include "drawing/SvgDrawing.h"
#include "fundor/JPatchLock.h"
#include "hostside/JModuleHostSide.h"
#include "hostside/JPinNames.h"

// The modules waiting to be drawn again, by name. Shared with the repaint
// observer, which may still run on another thread after the watch is gone.
struct FaceWatch::Repaints {
    std::mutex mutex;
    std::condition_variable asked;
    std::set<std::string> names;
    // The hash of the face last sent, by module.
    std::unordered_map<std::string, size_t> lastSent;
    bool stopping = false;

    // Whether the face differs from the one sent last; it is the last from now.
    bool isNew(const std::string& name, const std::string& face) {
        size_t hash = std::hash<std::string>()(face);
        std::lock_guard<std::mutex> lock(mutex);
        auto [last, added] = lastSent.emplace(name, hash);
        if (!added && last->second == hash) return false;
        last->second = hash;
        return true;
    }
};

FaceWatch::FaceWatch(JPatch& patch, CanvasEvents& events)
    : patch_(patch), events_(events), repaints_(std::make_shared<Repaints>()) {
    auto observers = std::make_shared<JModuleHostSide::HostObservers>();
    std::weak_ptr<Repaints> repaints = repaints_;
    observers->repainted = [repaints](JModuleObj& module) {
        auto waiting = repaints.lock();
        if (!waiting) return;
        {
            std::lock_guard<std::mutex> lock(waiting->mutex);
            waiting->names.insert(hostSide(module).name());
        }
        waiting->asked.notify_one();
    };
    // Called under the patch lock, which the destructor holds when it takes
    // the observers away: no call outlives the watch.
    observers->broadcast = [&events](JModuleObj& module, int output) {
        // "pin" is the API's documented key for the pin's full tag.
        nlohmann::ordered_json value = {{"pin", fullTag(module, output, true)}};
        std::string text = formatJValue(readOutput(module, output));
        if (text.size() > mostValueBytes) {
            value["value"] = shortenedText(text, mostValueBytes);
            value["shortened"] = true;
        } else {
            value["value"] = std::move(text);
        }
        events.post("value", jsonText(value));
    };
    observers->problemChanged = [&events](const std::string& module, const std::string& problem) {
        events.post("problem", jsonText({{"module", module}, {"problem", problem}}));
    };
    JModuleHostSide::setHostObservers(observers);
    painter_ = std::thread([this] { paintUntilStopped(); });
}

FaceWatch::~FaceWatch() {
    JModuleHostSide::setHostObservers(nullptr);
    {
        std::lock_guard<std::mutex> lock(repaints_->mutex);
        repaints_->stopping = true;
    }
    repaints_->asked.notify_one();
    // The painter may be waiting for the patch lock.
    JPatchLock::LetGo waiting;
    painter_.join();
}

void FaceWatch::sent(const std::string& module, const std::string& face) { repaints_->isNew(module, face); }

void FaceWatch::forget(const std::vector<std::string>& modules) {
    std::lock_guard<std::mutex> lock(repaints_->mutex);
    for (const std::string& name : modules) {
        repaints_->names.erase(name);
        repaints_->lastSent.erase(name);
    }
}

void FaceWatch::paintUntilStopped() {
    Repaints& repaints = *repaints_;
    for (;;) {
        std::set<std::string> names;
        {
            std::unique_lock<std::mutex> lock(repaints.mutex);
            repaints.asked.wait(lock, [&] { return repaints.stopping || !repaints.names.empty(); });
            if (repaints.stopping) return;
            names.swap(repaints.names);
        }
        {
            JPatchLock::Hold patch;
            for (const std::string& name : names) {
                JModuleObj* module = patch_.find(name);
                if (!module) continue;
                std::string face = moduleSvg(*module);
                if (repaints.isNew(name, face))
                    events_.post("face", jsonText({{"module", name}, {"face", face}}));
            }
        }
        std::unique_lock<std::mutex> lock(repaints.mutex);
        repaints.asked.wait_for(lock, paintInterval, [&] { return repaints.stopping; });
    }
}
