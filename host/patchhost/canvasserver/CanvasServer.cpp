#include "canvasserver/CanvasServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "canvasserver/CanvasHttpServer.h"
#include "canvasserver/EditLabel.h"
#include "canvasserver/EditRequest.h"
#include "canvasserver/NoteJson.h"
#include "canvasserver/PatchJson.h"
#include "canvasserver/RequestHead.h"
#include "canvasserver/ShortenedText.h"
#include "canvasserver/SubpatchApi.h"
#include "fundor/JLineQueue.h"
#include "fundor/JListenerObserver.h"
#include "fundor/JPatchLock.h"
#include "patch/PatchReader.h"
#include "patch/PatchWriter.h"
#include "patch/SubpatchFile.h"

using json = nlohmann::ordered_json;

namespace {

// A stream of events sends at least this often, so that no proxy drops an
// idle stream, and looks this often whether its tab has gone, so that a
// closed tab's slot is free again within about a second.
constexpr std::chrono::milliseconds keepAliveInterval{10000};
constexpr std::chrono::milliseconds closedTabCheck{250};
// How long a browser waits before it opens a cut stream again.
constexpr int reconnectMilliseconds = 1000;
// How long a write to a tab that reads nothing may block. The library's
// stop waits for its connections' threads, which notice it only when this
// ends (a read of a request looks for it itself): it bounds how long the
// canvas takes to stop (the run's end has 3 s in all).
constexpr int stalledWriteSeconds = 2;

// The library compresses a reply typed plainly "application/json" with
// brotli whenever the browser offers it, which takes seconds for a large
// patch on loopback, where compression saves nothing; with its charset
// named the type is the same to every client and is sent as it is.
const char* const jsonType = "application/json; charset=utf-8";

void reply(httplib::Response& response, const json& body) { response.set_content(jsonText(body), jsonType); }

// The text shared, not copied into the reply: each request holds it until
// its last byte is sent.
void replyShared(httplib::Response& response, std::shared_ptr<const MappedText> text) {
    const size_t size = text->size();
    response.set_content_provider(size, jsonType,
                                  [text](size_t offset, size_t length, httplib::DataSink& sink) {
                                      return sink.write(text->data() + offset, length);
                                  });
}

void refuse(httplib::Response& response, int status, const std::string& reason) {
    response.status = status;
    reply(response, {{"error", reason}});
}

// The body as JSON; discarded (with a 400 given) when it is not.
json bodyOf(const httplib::Request& request, httplib::Response& response) {
    json body = json::parse(request.body, nullptr, false);
    if (body.is_discarded()) refuse(response, 400, "the body is not JSON");
    return body;
}

// The module's sheet; a property whose live value came in through an input,
// and is not what a save writes, says what a save writes.
json sheetWithSavedValues(PatchDocument& document, JModuleObj& module) {
    json sheet = sheetJson(module);
    const std::map<std::string, std::string> unsaved = unsavedLiveValues(document, module);
    for (json& property : sheet["properties"])
        if (const auto saved = unsaved.find(property["name"].get<std::string>()); saved != unsaved.end())
            property["saved"] = saved->second;
    return sheet;
}

// A query's number, whole: "12.5" is one, "12px", "" and "nan" are not.
bool numberOf(const std::string& text, double& number) {
    char* end = nullptr;
    number = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(number);
}

// Why the library refused a request, by its status.
std::string refusalReason(const httplib::Request& request, int status) {
    if (status == 404) return "not found";
    if (status == 413)
        return "the body is larger than " +
               std::to_string(mostBodyBytesOf(request.get_header_value("Content-Type"),
                                              CanvasServer::mostBodyBytesOfPath(request.path))) +
               " bytes";
    return "the request was refused (" + std::to_string(status) + ")";
}

// Waits up to keepAliveInterval for events from next on, looking every
// closedTabCheck whether the tab is still there. False when the server
// stops or the tab has gone.
bool waitForEvents(CanvasEvents& all, uint64_t& next, std::vector<CanvasEvents::Event>& events,
                   httplib::DataSink& sink) {
    for (auto waited = std::chrono::milliseconds(0); waited < keepAliveInterval; waited += closedTabCheck) {
        if (!all.waitFrom(next, events, closedTabCheck)) return false;
        if (!events.empty()) return true;
        if (!sink.is_writable()) return false;
    }
    return true;
}

// The form of the event that the stream takes: the short one where it asks
// for it and there is one; the whole one otherwise, and where the event was
// posted without it, a "patch" event that has the page read the patch again.
std::pair<std::string, std::shared_ptr<const std::string>> formOf(const CanvasEvents::Event& event,
                                                                  bool shortForm) {
    if (shortForm && event.shortData) return {event.name, event.shortData};
    if (event.data) return {event.name, event.data};
    return {"patch", std::make_shared<const std::string>("{}")};
}

// Writes the events to the stream after text, in pieces of about
// writtenPiece bytes: a stream's events are never joined into one text of
// their whole size, and a large event's data goes as it is kept.
bool writeEvents(std::string text, const std::vector<CanvasEvents::Event>& events, bool shortForm,
                 httplib::DataSink& sink) {
    constexpr size_t writtenPiece = 64 * 1024;
    auto flush = [&] {
        bool written = text.empty() || sink.write(text.data(), text.size());
        text.clear();
        return written;
    };
    for (const CanvasEvents::Event& event : events) {
        const auto [name, shared] = formOf(event, shortForm);
        text += "event: " + name + "\ndata: ";
        const std::string& data = *shared;
        if (data.size() < writtenPiece) {
            text += data;
        } else if (!flush() || !sink.write(data.data(), data.size())) {
            return false;
        }
        text += "\n\n";
        if (text.size() >= writtenPiece && !flush()) return false;
    }
    return flush();
}

// POST /api/history: undoes or redoes until the body's "done" first steps
// of the history are done, all under one hold of the patch, so that no
// other tab's edit comes between.
void goToStep(EditHistory& history, const json& body, httplib::Response& response) {
    auto done = body.is_object() ? body.find("done") : body.end();
    if (done == body.end() || !done->is_number_unsigned())
        return refuse(response, 400, "\"done\" must be a number of steps");
    JPatchLock::Hold patch;
    const std::vector<EditHistory::Step> steps = history.steps();
    const size_t wanted = done->get<size_t>();
    if (wanted > steps.size())
        return refuse(response, 400, "the history has " + std::to_string(steps.size()) + " steps");
    const auto doneNow = static_cast<size_t>(
        std::count_if(steps.begin(), steps.end(), [](const EditHistory::Step& step) { return step.done; }));
    std::vector<std::string> taken;
    std::string reason;
    const bool reached = history.goTo(wanted, taken, reason);
    json answer = reached ? json{{"ok", true}} : json{{"error", reason}};
    answer[wanted < doneNow ? "undid" : "redid"] = taken;
    response.status = reached ? 200 : 409;
    reply(response, answer);
}

// Only SO_REUSEADDR: the library's default, SO_REUSEPORT, would let a
// second canvas listen on a port that one uses already.
void reuseAddressOnly(socket_t socket) {
    int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace

size_t CanvasServer::mostBodyBytesOfPath(const std::string& path) {
    return path == "/api/edit" ? mostEditBodyBytes : mostBodyBytes;
}

std::string canvasFolderOfProgram() {
    std::error_code failure;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failure);
    return (program.parent_path() / "canvas").string();
}

CanvasServer::CanvasServer(PatchDocument& document, EditHistory& history, std::string patchFile,
                           std::vector<std::string> pluginFolders, std::string pageFolder)
    : document_(document),
      history_(history),
      patchFile_(std::move(patchFile)),
      pluginFolders_(std::move(pluginFolders)),
      pageFolder_(std::move(pageFolder)),
      toldPlugins_(document.plugins),
      events_(std::make_shared<CanvasEvents>()),
      server_(std::make_unique<CanvasHttpServer>()) {
    server_->new_task_queue = [] { return new httplib::ThreadPool(connectionThreads); };
    server_->set_socket_options(reuseAddressOnly);
    // The head's Content-Length is checked against its path's own bound
    // first; this one bounds a body that comes in chunks.
    server_->set_payload_max_length(mostEditBodyBytes);
    server_->set_write_timeout(stalledWriteSeconds, 0);
    route();
    faces_ = std::make_unique<FaceWatch>(document_.patch, *events_);
    file_ = std::make_unique<PatchFileWatch>(document_, patchFile_, *events_);
    history_.setListener([this](const PatchChange& change) { postChange(change); });
    // The console saves too; a reload is a save of a kind.
    history_.setSavedListener([this] {
        file_->keptByTheHost();
        events_->post("unsaved", jsonText({{"unsaved", false}}));
    });
}

void CanvasServer::postChange(const PatchChange& change) {
    ++revision_;
    if (change.whole) return events_->post("patch", "{}");
    if (offsetMove_ && change.linked.empty() && change.unlinked.empty()) return postOffsetMove(change);
    json body = changeJson(document_.patch, change);
    addNoteChanges(body, document_.notes, change);
    for (const json& module : body["modules"])
        faces_->sent(module["name"].get<std::string>(), module["face"].get<std::string>());
    // A load (a paste's) brings classes: the tabs' palettes and copies need them.
    if (document_.plugins != toldPlugins_) {
        toldPlugins_ = document_.plugins;
        body["plugins"] = toldPlugins_;
        body["classes"] = classesJson(usableSubpatchClasses(document_));
    }
    events_->post("change", jsonText(told(body)));
}

json& CanvasServer::told(json& body) const {
    body["revision"] = revision_;
    body["unsaved"] = history_.unsaved();
    return body;
}

// The modules of the change moved by the offset asked for and changed in
// nothing else: the short form names them and the offset. The whole form,
// each module with its face, is built only for the streams that take it; a
// page that takes the short one reads the faces that it shows anew.
void CanvasServer::postOffsetMove(const PatchChange& change) {
    json moved = {
        {"modules", json::array()},
        {"removed", json::array()},
        {"linked", json::array()},
        {"unlinked", json::array()},
        {"moved", {{"modules", change.modules}, {"dx", offsetMove_->first}, {"dy", offsetMove_->second}}}};
    std::string whole;
    if (wholeFormStreams_->load() > 0) {
        json body = changeJson(document_.patch, change);
        for (const json& module : body["modules"])
            faces_->sent(module["name"].get<std::string>(), module["face"].get<std::string>());
        whole = jsonText(told(body));
    } else {
        faces_->forget(change.modules);
    }
    events_->postWithShortForm("change", jsonText(told(moved)), std::move(whole));
}

CanvasServer::~CanvasServer() {
    JLineQueue::standardOutput().setCopy(nullptr);
    JLineQueue::standardError().setCopy(nullptr);
    history_.setListener(nullptr);
    history_.setSavedListener(nullptr);
    faces_.reset();
    // The server's threads may be waiting for the patch lock.
    JPatchLock::LetGo waiting;
    file_.reset();
    events_->close();
    server_->stop();
    if (listening_.joinable()) listening_.join();
}

std::function<void(const std::string& line)> CanvasServer::logLines() const {
    std::shared_ptr<CanvasEvents> events = events_;
    return [events](const std::string& line) {
        if (line.size() <= mostLogLineBytes) return events->post("log", jsonText({{"line", line}}));
        events->post("log", jsonText({{"line", shortenedText(line, mostLogLineBytes)}, {"shortened", true}}));
    };
}

bool CanvasServer::start(const std::string& address, int port, const CanvasAccessSettings& access,
                         std::string& error) {
    if (!access_.set(access, address, error)) return false;
    errno = 0;
    int bound = port;
    bool listening =
        port == 0 ? (bound = server_->bind_to_any_port(address)) > 0 : server_->bind_to_port(address, port);
    if (!listening) {
        error = "canvas: cannot listen on " + withPort(address, port) + ": " +
                (errno ? std::strerror(errno) : "no such address");
        return false;
    }
    access_.listensOn(bound);
    server_->widenBacklog();
    JLineQueue& messages = JLineQueue::standardError();
    // Told before the log's copy is set, so that the token stays out of
    // the log that every tab is given: the log has the addresses bare.
    std::vector<std::string> addresses = {"http://" + withPort(address, bound) + "/"};
    if (!access_.publicOrigin().empty()) addresses.push_back(access_.publicOrigin() + "/");
    const std::string query = access_.asksForToken() ? "?token=" + access_.token() : "";
    for (const std::string& where : addresses) messages.writeLine("canvas: " + where + query);
    messages.setCopy(logLines());
    JLineQueue::standardOutput().setCopy(logLines());
    for (const std::string& where : addresses) logLines()("canvas: " + where);
    if (!server_->set_mount_point("/", pageFolder_))
        messages.writeLine("canvas: the page's files are missing: no folder " + pageFolder_);
    listening_ = std::thread([this] { server_->listen_after_bind(); });
    return true;
}

void CanvasServer::route() {
    // No other site's page may frame the canvas, and thereby lead a click;
    // no address the canvas is opened at, its token among them, goes to
    // another site with a link followed or a file fetched.
    server_->set_default_headers({{"X-Frame-Options", "DENY"},
                                  {"Content-Security-Policy", "frame-ancestors 'none'"},
                                  {"Referrer-Policy", "no-referrer"}});
    server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        int status = 0;
        std::string reason;
        if (!isRefusedByHead(request, access_, mostBodyBytesOfPath(request.path), status, reason))
            return httplib::Server::HandlerResponse::Unhandled;
        refuse(response, status, reason);
        return httplib::Server::HandlerResponse::Handled;
    });
    // A refusal that the library gives (413, 404) says why in JSON too.
    server_->set_error_handler([](const httplib::Request& request, httplib::Response& response) {
        if (response.body.empty()) refuse(response, response.status, refusalReason(request, response.status));
    });
    server_->set_exception_handler([](const httplib::Request&, httplib::Response& response,
                                      std::exception_ptr) { refuse(response, 500, "the request failed"); });
    server_->Get("/api/patch", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string asked = request.get_param_value("faces");
        const FaceForm faces = asked == "bare"   ? FaceForm::bare
                               : asked == "none" ? FaceForm::leftOut
                                                 : FaceForm::whole;
        JPatchLock::Hold patch;
        if (request.has_param("inside")) {
            auto text = std::make_shared<MappedText>();
            std::string reason;
            if (!insidePatchJsonText(document_, request.get_param_value("inside"), faces, *text, reason))
                return refuse(response, 404, reason);
            return replyShared(response, std::move(text));
        }
        SharedText& shared = faces == FaceForm::bare      ? bareFacesPatchText_
                             : faces == FaceForm::leftOut ? facelessPatchText_
                                                          : patchText_;
        replyShared(response, shared.of(events_->next(), [this, faces](size_t lastSize) {
            json more = {{"plugins", document_.plugins},    {"notes", notesJson(document_.notes)},
                         {"revision", revision_},           {"unsaved", history_.unsaved()},
                         {"fileChanged", file_->changed()}, {"files", subpatchFilesJson(document_)}};
            return patchJsonText(document_.patch, faces, more, lastSize, usableSubpatchClasses(document_));
        }));
    });
    // The faces of the part of the patch that a page shows, for one that
    // read the patch without them.
    server_->Get("/api/faces", [this](const httplib::Request& request, httplib::Response& response) {
        double box[4];
        const char* sides[] = {"left", "top", "right", "bottom"};
        for (int n = 0; n < 4; ++n)
            if (!numberOf(request.get_param_value(sides[n]), box[n]))
                return refuse(response, 400, "the faces' box needs left, top, right and bottom as numbers");
        JPatchLock::Hold patch;
        json faces = facesJson(document_.patch, box[0], box[1], box[2], box[3]);
        faces["revision"] = revision_;
        reply(response, faces);
    });
    // The library decodes the path before it routes: a name may hold "/",
    // as a module inside an instance's is named ("f1/pr").
    server_->Get(
        R"(/api/modules/(.+)/sheet)", [this](const httplib::Request& request, httplib::Response& response) {
            JPatchLock::Hold patch;
            JModuleObj* module = document_.patch.findInside(request.matches[1]);
            if (!module)
                return refuse(response, 404, "no module named '" + std::string(request.matches[1]) + "'");
            reply(response, sheetWithSavedValues(document_, *module));
        });
    routeAccess();
    routeEdits();
    routeEvents();
}

void CanvasServer::routeAccess() {
    // The page gives the token of its address for the cookie, which its
    // stream of events (a shared worker's, that sends no header of its
    // own) and every later call carry; the head's check let it through.
    server_->Post("/api/session", [this](const httplib::Request&, httplib::Response& response) {
        if (access_.asksForToken()) response.set_header("Set-Cookie", access_.cookie());
        reply(response, {{"ok", true}});
    });
}

void CanvasServer::routeEdits() {
    server_->Post("/api/edit", [this](const httplib::Request& request, httplib::Response& response) {
        json body = bodyOf(request, response);
        if (body.is_discarded()) return;
        JPatchLock::Hold patch;
        std::string name, reason;
        std::unique_ptr<PatchEdit> edit =
            body.is_object() && body.contains("inside")
                ? insideEditOfRequest(body, document_, pluginFolders_, name, reason)
                : editOfRequest(body, {document_.patch, pluginFolders_, document_.notes}, name, reason);
        // Its change may go to the tabs in the short form of a move.
        if (edit && body.value("op", "") == "move" && body.contains("modules"))
            offsetMove_ = std::make_pair(body["dx"].get<double>(), body["dy"].get<double>());
        const bool performed = edit && history_.perform(std::move(edit), reason, editLabel(body, name));
        offsetMove_.reset();
        if (!performed) return refuse(response, 400, reason);
        json done = {{"ok", true}};
        if (!name.empty()) done["name"] = name;
        reply(response, done);
    });
    auto replay = [this](bool (EditHistory::*step)(std::string&, std::string*), const char* taken) {
        return [this, step, taken](const httplib::Request&, httplib::Response& response) {
            std::string reason, label;
            if (!(history_.*step)(reason, &label)) return refuse(response, 409, reason);
            reply(response, {{"ok", true}, {taken, label}});
        };
    };
    server_->Post("/api/undo", replay(&EditHistory::undo, "undid"));
    server_->Post("/api/redo", replay(&EditHistory::redo, "redid"));
    server_->Get("/api/history", [this](const httplib::Request&, httplib::Response& response) {
        json steps = json::array();
        for (const EditHistory::Step& step : history_.steps())
            steps.push_back({{"label", step.label}, {"done", step.done}});
        reply(response, {{"steps", steps}});
    });
    server_->Post("/api/history", [this](const httplib::Request& request, httplib::Response& response) {
        json body = bodyOf(request, response);
        if (!body.is_discarded()) goToStep(history_, body, response);
    });
    routeFile();
}

void CanvasServer::routeFile() {
    // {"overwrite": true} writes over what another program wrote to the file.
    server_->Post("/api/save", [this](const httplib::Request& request, httplib::Response& response) {
        const json body = request.body.empty() ? json::object() : bodyOf(request, response);
        if (body.is_discarded()) return;
        const bool overwrite = body.is_object() && body.contains("overwrite") && body["overwrite"] == true;
        JPatchLock::Hold patch;
        std::string reason;
        OwnFileSave saved = saveOwnFile(document_, patchFile_, overwrite, reason);
        // Then every patch file used as a class that an edit changed.
        if (saved == OwnFileSave::saved) saved = saveSubpatchFiles(document_, overwrite, reason);
        switch (saved) {
            case OwnFileSave::changedOnDisk:
                response.status = 409;
                return reply(response, {{"error", reason}, {"fileChanged", true}});
            case OwnFileSave::failed:
                return refuse(response, 409, reason);
            case OwnFileSave::saved:
                break;
        }
        history_.saved();
        reply(response, {{"ok", true}});
    });
    // The file as it is now takes the place of the canvas's patch, whose
    // unsaved edits are dropped.
    server_->Post("/api/reload", [this](const httplib::Request&, httplib::Response& response) {
        JPatchLock::Hold patch;
        std::string reason;
        if (!PatchReader::readFileAgain(document_, patchFile_, pluginFolders_, reason))
            return refuse(response, 409, reason);
        history_.readAgain();
        reply(response, {{"ok", true}});
    });
}

void CanvasServer::routeEvents() {
    auto streams = std::make_shared<std::atomic<int>>(0);
    server_->Get("/api/events", [this, streams](const httplib::Request& asked, httplib::Response& response) {
        if (++*streams > mostStreams) {
            --*streams;
            return refuse(response, 503, "too many streams of events");
        }
        // ?moves=offset: a move by one offset comes in its short form.
        const bool shortForm = asked.get_param_value("moves") == "offset";
        std::shared_ptr<std::atomic<int>> whole = wholeFormStreams_;
        if (!shortForm) ++*whole;
        // Where this stream is in the events; the first call opens it at
        // once, with the log so far.
        auto replay = std::make_shared<std::vector<CanvasEvents::Event>>();
        auto next = std::make_shared<uint64_t>(events_->open(*replay));
        auto opened = std::make_shared<bool>(false);
        response.set_header("Cache-Control", "no-cache");
        response.set_chunked_content_provider(
            "text/event-stream",
            [this, next, opened, replay, shortForm](size_t, httplib::DataSink& sink) {
                std::string text;
                std::vector<CanvasEvents::Event> events;
                if (!*opened) {
                    *opened = true;
                    text = "retry: " + std::to_string(reconnectMilliseconds) + "\n: open\n\n";
                    events.swap(*replay);
                } else if (!waitForEvents(*events_, *next, events, sink)) {
                    // The server stops or the tab has gone: the stream is
                    // cut rather than ended with sink.done(), whose first
                    // use races in the library's lazy setup as the sanitizer
                    // sees it.
                    return false;
                }
                if (text.empty() && events.empty()) text = ": idle\n\n";
                return writeEvents(std::move(text), events, shortForm, sink);
            },
            [streams, whole, shortForm](bool) {
                --*streams;
                if (!shortForm) --*whole;
            });
    });
}
