#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "canvasserver/CanvasEvents.h"
#include "canvasserver/CanvasLimits.h"
#include "tarnel/JPatch.h"

// Turns what the modules do into the canvas's events while it lives: a
// module that asks to be repainted gets its face drawn again and posted as
// "face" (repaints of one module close together are drawn once, at most
// every paintInterval; a face the same as the one sent last is not sent
// again), and every broadcast posts its output's value as "value" (a text
// longer than mostValueBytes shortened, as the page shows it, with
// "shortened": true; the whole is in the patch). It takes the host's
// observers (hostside/JModuleHostSide.h). Made and destroyed on the main
// thread holding the patch lock; its painter thread draws holding it.
class FaceWatch {
public:
    static constexpr std::chrono::milliseconds paintInterval{10};

    FaceWatch(JPatch& patch, CanvasEvents& events);
    ~FaceWatch();
    // A face the canvas sent in another event: a repaint that draws the
    // same again sends nothing. Any thread.
    void sent(const std::string& module, const std::string& face);
    // Modules whose faces the canvas sent in no event (they moved, and the
    // tabs read their faces anew): the repaints that they asked for are
    // not drawn, and their next face is sent whatever it is. Any thread.
    void forget(const std::vector<std::string>& modules);

    FaceWatch(const FaceWatch&) = delete;
    FaceWatch& operator=(const FaceWatch&) = delete;

private:
    struct Repaints;
    void paintUntilStopped();

    JPatch& patch_;
    CanvasEvents& events_;
    std::shared_ptr<Repaints> repaints_;
    std::thread painter_;
};
