#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "canvasserver/CanvasAccess.h"
#include "canvasserver/CanvasEvents.h"
#include "canvasserver/CanvasLimits.h"
#include "canvasserver/FaceWatch.h"
#include "canvasserver/PatchFileWatch.h"
#include "canvasserver/SharedText.h"
#include "patch/EditHistory.h"
#include "patch/PatchDocument.h"

class CanvasHttpServer;

// The canvas of `patchhost edit`: an HTTP server (cpp-httplib) with the
// page's files, the JSON API and the stream of events (README, "The
// canvas"). It has threads of its own, one per connection, which call into
// the patch only holding the patch lock. Made and destroyed on the main
// thread, after the document and before it goes.
class CanvasServer {
public:
    // The bound that applies to a body sent to the path.
    static size_t mostBodyBytesOfPath(const std::string& path);
    // The connections served at once, streams of events among them.
    static constexpr int connectionThreads = 64;

    // patchFile is where save writes and what reload reads, with plug-ins
    // named without a path looked up in pluginFolders, where a load
    // operation finds its plug-in too; pageFolder holds the page's files.
    CanvasServer(PatchDocument& document, EditHistory& history, std::string patchFile,
                 std::vector<std::string> pluginFolders, std::string pageFolder);
    ~CanvasServer();
    CanvasServer(const CanvasServer&) = delete;
    CanvasServer& operator=(const CanvasServer&) = delete;

    // Listens on address:port (port 0 picks a free one), then serves on its
    // own threads and prints "canvas: http://ADDR:PORT/" on stderr, with
    // "?token=TOKEN" when access asks for one (CanvasAccess.h), and the
    // public origin's address after it when there is one. From then on every
    // line on stderr (the host's messages, the debug log unless it goes to a
    // file) is a "log" event too. False with "canvas: cannot listen on
    // ADDR:PORT: reason" in error, or why the token cannot be had.
    bool start(const std::string& address, int port, const CanvasAccessSettings& access, std::string& error);

    // What gives a copy of each line of a log to the canvas: it posts the
    // line as a "log" event (one longer than mostLogLineBytes shortened, with
    // "shortened": true). Any thread; it may outlive the server.
    std::function<void(const std::string& line)> logLines() const;

private:
    void route();
    void routeAccess();
    void routeEdits();
    void routeFile();
    void routeEvents();
    // Post what an edit changed; holding the patch lock.
    void postChange(const PatchChange& change);
    void postOffsetMove(const PatchChange& change);
    // The change's number and whether the patch is unsaved, added to its body.
    nlohmann::ordered_json& told(nlohmann::ordered_json& body) const;

    PatchDocument& document_;
    EditHistory& history_;
    std::string patchFile_;
    std::vector<std::string> pluginFolders_;
    std::string pageFolder_;
    // The patch's load statements as the tabs know them, under the patch lock.
    std::vector<std::string> toldPlugins_;
    // Set before the server serves, read by its threads.
    CanvasAccess access_;
    std::shared_ptr<CanvasEvents> events_;
    std::unique_ptr<CanvasHttpServer> server_;
    std::unique_ptr<FaceWatch> faces_;
    std::unique_ptr<PatchFileWatch> file_;
    std::thread listening_;
    // The number of changes told so far, under the patch lock: a tab that
    // sees a change whose number does not follow the last it applied has
    // missed one, and reads the patch again.
    uint64_t revision_ = 0;
    // While an edit that moves modules by one offset {dx, dy} is performed,
    // under the patch lock.
    std::optional<std::pair<double, double>> offsetMove_;
    // The streams open that take every change in its whole form.
    std::shared_ptr<std::atomic<int>> wholeFormStreams_ = std::make_shared<std::atomic<int>>(0);
    // The replies of GET /api/patch, with whole faces, bare ones and none,
    // for the events posted so far: every change that they show (an edit,
    // a face, a value, a save) is an event.
    SharedText patchText_;
    SharedText bareFacesPatchText_;
    SharedText facelessPatchText_;
};

// The folder "canvas" beside the running program, links resolved: where the
// build and an install both put the page's files.
std::string canvasFolderOfProgram();
