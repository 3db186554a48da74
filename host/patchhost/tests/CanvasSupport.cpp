/*
 * Runs the real host program and talks to its canvas from outside, over HTTP, an event stream or a
 * browser driven by a script. A CanvasHost starts the host on a free port, learns the address from
 * its error output and then sends requests through one client. An EventStream gathers the canvas's
 * events on a thread of its own into a text guarded by a mutex, which the waiting calls search
 * again whenever more arrives.
 */
#include "CanvasSupport.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <fstream>

#include "testing/WaitUntil.h"

using json = nlohmann::json;

// browserScenario uses these three paths, so a derived fixture with a SetUp of its own must call
// this one first.
void BrowserScenarioTest::SetUp() {
    requireProgram("python3", python);
    requireProgram("chromium", chromium);
    requireProgram("chromedriver", chromedriver);
}

ClientRun BrowserScenarioTest::browserScenario(const std::string& script, const std::string& name,
                                               const std::string& url, const std::vector<std::string>& more) {
    // The scripts get these by position: the scenario, chromedriver, chromium, the profile folder
    // and the page, then whatever more holds.
    std::vector<std::string> arguments = {
        SOURCE_DIR "/host/patchhost/tests/" + script, name, chromedriver, chromium, profile.root(), url};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return runClient(python, arguments, browserTimeout);
}

long residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // The number follows the six characters of "VmRSS:". atol skips the blanks and stops at the
    // unit, so "VmRSS:   5120 kB" gives 5120. Without such a line, as when the process is gone,
    // the result is -1.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

CanvasHost::CanvasHost(const std::string& patchText, const std::vector<std::string>& moreArguments) {
    patchFile_ = folder_.write("canvas.patch", patchText);
    // Port 0 lets the system choose a free port, so tests can run side by side; the real one is
    // known only from what the host prints.
    std::vector<std::string> arguments = {"edit", patchFile_, "--canvas", "127.0.0.1:0"};
    arguments.insert(arguments.end(), moreArguments.begin(), moreArguments.end());
    process_ = startPatchHost(arguments, folder_.root());
    // canvas: http://ADDR:PORT/ or, with a token, canvas: http://ADDR:PORT/?token=TOKEN
    const std::string told = "canvas: http://";
    // Either early return leaves the port 0 and the client null, which started() tells.
    if (!process_->waitForErrorText(told, patienceTimeout)) return;
    size_t at = process_->errors().find(told) + told.size();
    // The output may arrive in pieces. Only with the line's end there is the port sure to be
    // whole, and not 43 of 43210.
    if (!waitUntil([&] { return process_->errors().find('\n', at) != std::string::npos; }, patienceTimeout))
        return;
    std::string line = process_->errors().substr(at);
    line = line.substr(0, line.find('\n'));
    size_t slash = line.find('/');
    port_ = std::atoi(line.c_str() + line.rfind(':', slash) + 1);
    const std::string query = "/?token=";
    if (line.compare(slash, query.size(), query) == 0) token_ = line.substr(slash + query.size());
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_read_timeout(patienceTimeout);
    if (!token_.empty()) client_->set_bearer_token_auth(token_.c_str());
}

json CanvasHost::get(const std::string& path) {
    httplib::Result reply = client_->Get(path.c_str());
    if (!reply || reply->status != 200) return nullptr;
    return json::parse(reply->body, nullptr, false);
}

int CanvasHost::edit(const json& operation, json* body) { return post("/api/edit", operation.dump(), body); }

int CanvasHost::post(const std::string& path, const std::string& body, json* reply,
                     const std::string& contentType) {
    httplib::Result result = client_->Post(path.c_str(), body, contentType.c_str());
    // -1 is no HTTP status, so a lost connection can't pass for an answer; reply is then left as
    // it was.
    if (!result) return -1;
    if (reply) *reply = json::parse(result->body, nullptr, false);
    return result->status;
}

// Two patches can be compared by this whatever order their parts were made in: modules and
// properties are keyed by name and links are sorted. A sheet without a value gives null there.
json CanvasHost::shape() {
    json patch = get("/api/patch");
    if (!patch.is_object()) return nullptr;
    json modules = json::object();
    for (const json& module : patch["modules"]) {
        std::string name = module["name"];
        json sheet = get("/api/modules/" + name + "/sheet");
        json properties = json::object();
        for (const json& property : sheet["properties"])
            properties[property["name"].get<std::string>()] = property["value"];
        modules[name] = {{"class", module["class"]},
                         {"x", module["x"]},
                         {"y", module["y"]},
                         {"width", module["width"]},
                         {"height", module["height"]},
                         {"properties", properties},
                         {"value", sheet.value("value", json())}};
    }
    std::vector<std::string> links;
    for (const json& link : patch["links"])
        links.push_back(link["from"].get<std::string>() + " " + link["to"].get<std::string>());
    std::sort(links.begin(), links.end());
    return {{"modules", modules}, {"links", links}};
}

EventStream::EventStream(int port, const std::string& token, const std::string& path)
    : client_(LoopbackClient::whenListening(port, patienceTimeout)) {
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const std::string authorization = token.empty() ? "" : "Authorization: Bearer " + token + "\r\n";
    client_.send("GET " + path + " HTTP/1.1\r\nHost: " + address + "\r\nAccept: text/event-stream\r\n" +
                 authorization + "\r\n");
    // Started last, when the request is sent and every member that the thread uses exists.
    reader_ = std::thread([this] {
        char buffer[4096];
        while (!stopping_) {
            pollfd ready{client_.handle(), POLLIN, 0};
            // A short wait, so that the end of the stream is seen soon.
            if (::poll(&ready, 1, 50) <= 0) continue;
            ssize_t got = ::recv(client_.handle(), buffer, sizeof buffer, 0);
            if (got <= 0) return;
            std::lock_guard<std::mutex> lock(mutex_);
            text_.append(buffer, static_cast<size_t>(got));
            received_.notify_all();
        }
    });
}

EventStream::~EventStream() {
    stopping_ = true;
    // The thread sees stopping_ after one poll at most, about 50 ms. It must be joined here,
    // before the socket, the mutex and the text that it uses are destroyed.
    reader_.join();
}

bool EventStream::waitFor(const std::string& name, const std::string& dataText,
                          std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The whole text is searched each time, so an event that came before the call counts too. An
    // event without its closing blank line gives false for now, and the next bytes wake the search
    // again.
    return received_.wait_for(lock, timeout, [&] {
        for (size_t at = text_.find("event: " + name + "\n"); at != std::string::npos;
             at = text_.find("event: " + name + "\n", at + 1)) {
            size_t end = text_.find("\n\n", at);
            if (end == std::string::npos) return false;
            if (text_.substr(at, end - at).find(dataText) != std::string::npos) return true;
        }
        return false;
    });
}

bool EventStream::waitUntilOpen(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A line that begins with a colon is a comment in an event stream, so this is no event and
    // waitFor would not find it.
    return received_.wait_for(lock, timeout, [&] { return text_.find(": open\n\n") != std::string::npos; });
}

std::string EventStream::text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}
