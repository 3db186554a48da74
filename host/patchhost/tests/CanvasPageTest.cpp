// The canvas of `patchhost edit` in headless Chromium, driven through
// chromedriver by canvas_checks.py as a person uses it (pointer drags,
// clicks, keys, a second tab), on the demo patch; then what the host did
// with it: the values through the new link, the saved patch, and the API's
// refusals of garbage.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "testing/ClientPrograms.h"
#include "testing/LoopbackClient.h"
#include "testing/TempFolder.h"

namespace {

using namespace std::chrono_literals;

// Chromium starts slowly on a busy machine, more so beside the sanitizers.
constexpr std::chrono::milliseconds browserTimeout{100000};

std::string sourceFile(const std::string& name) {
    std::ifstream file(std::string(SOURCE_DIR) + "/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The demo with its server on a free port and its page found from anywhere.
std::string demoOn(int serverPort) {
    std::string patch = replaced(sourceFile("examples/demo.patch"), "  port 8080\n",
                                 "  port " + std::to_string(serverPort) + "\n");
    return replaced(patch, "\"examples/page.html\"", "\"" SOURCE_DIR "/examples/page.html\"");
}

// The port of the "canvas: http://127.0.0.1:PORT/" line; 0 without one.
int canvasPort(const std::string& errors) {
    const std::string mark = "canvas: http://127.0.0.1:";
    size_t at = errors.find(mark);
    return at == std::string::npos ? 0 : std::atoi(errors.c_str() + at + mark.size());
}

// The word after "added " in the checks' report.
std::string addedModule(const std::string& report) {
    const std::string mark = "\nadded ";
    size_t at = report.find(mark);
    if (at == std::string::npos) return std::string();
    at += mark.size();
    return report.substr(at, report.find('\n', at) - at);
}

std::string statusOf(int port, const std::string& method, const std::string& path, const std::string& body) {
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                          "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\n\r\n" + body;
    std::optional<std::string> reply = ::exchange(port, request);
    return reply ? reply->substr(0, reply->find(' ', reply->find(' ') + 1)) : "no reply";
}

class CanvasPage : public RealClientTest {
protected:
    void SetUp() override {
        requireProgram("python3", python);
        requireProgram("chromium", chromium);
        requireProgram("chromedriver", chromedriver);
    }
    std::string python, chromium, chromedriver;
    TempFolder folder, profile;
};

TEST_F(CanvasPage, theDemoIsDrawnEditedFollowedInASecondTabSavedAndLoadsAgain) {
    int serverPort = freePort();
    std::string patch = folder.write("demo.patch", demoOn(serverPort));
    auto host = startPatchHost({"edit", patch, "--canvas", "127.0.0.1:0"}, folder.root());
    ASSERT_TRUE(host->waitForErrorText("canvas: http://127.0.0.1:", patienceTimeout)) << host->errors();
    int port = canvasPort(host->errors());
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";

    ClientRun run = runClient(python,
                              {SOURCE_DIR "/host/patchhost/tests/canvas_checks.py", chromedriver, chromium,
                               profile.root(), url, std::to_string(serverPort), patch},
                              browserTimeout);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
    for (const char* check :
         {"drawn", "palette_adds_a_module", "string_onto_integer_is_refused", "drag_links_output_to_input",
          "second_tab_follows", "set_request_shows_on_its_pin", "dragged_module_moves_in_both_tabs",
          "delete_removes_a_link_and_undo_brings_it_back", "sheet_value_stops_and_starts_the_server",
          "save_writes_the_patch"})
        EXPECT_NE(run.output.find(std::string("ok ") + check + "\n"), std::string::npos) << check << "\n"
                                                                                         << run.output;

    // The "/set?" value reached the Print that the palette added, through the link the drag made.
    std::string added = addedModule(run.output);
    ASSERT_FALSE(added.empty()) << run.output;
    EXPECT_TRUE(host->waitForLine(added + ".int 42", patienceTimeout)) << host->output();

    struct Garbage {
        const char* method;
        const char* path;
        std::string body;
        const char* status;
    };
    const Garbage garbage[] = {
        {"POST", "/api/edit", "{\"op\": \"move\", \"module\": ", "HTTP/1.1 400"},
        {"POST", "/api/edit", "[1, 2, 3]", "HTTP/1.1 400"},
        {"POST", "/api/edit", "{\"op\": \"fly\"}", "HTTP/1.1 400"},
        {"POST", "/api/edit", "{\"op\": \"move\", \"module\": \"nobody\", \"x\": 1, \"y\": 1}",
         "HTTP/1.1 400"},
        {"POST", "/api/edit", "{\"op\": \"link\", \"from\": \"on.out\", \"to\": \"srv.nowhere\"}",
         "HTTP/1.1 400"},
        {"POST", "/api/edit",
         "{\"op\": \"property\", \"module\": \"srv\", \"name\": \"port\", \"value\": 1e12}", "HTTP/1.1 400"},
        {"POST", "/api/edit", "{\"op\": \"value\", \"module\": \"on\", \"value\": \"one\"}", "HTTP/1.1 400"},
        {"POST", "/api/edit", std::string(70 * 1024, '['), "HTTP/1.1 413"},
        {"GET", "/api/modules/nobody/sheet", "", "HTTP/1.1 404"},
    };
    for (const Garbage& each : garbage)
        EXPECT_EQ(statusOf(port, each.method, each.path, each.body), each.status) << each.body.substr(0, 80);
    EXPECT_EQ(statusOf(port, "GET", "/api/patch", ""), "HTTP/1.1 200");

    host->signal(SIGINT);
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();

    // What the canvas saved is a patch that the host reads and draws again.
    auto draw = startPatchHost({"draw", patch, "-o", folder.path("again.svg")}, folder.root());
    EXPECT_TRUE(exitedCleanly(draw->waitForExit(patienceTimeout))) << draw->errors();
    std::string picture = folder.read("again.svg");
    for (const std::string& module : {std::string("on"), std::string("srv"), std::string("shown"), added})
        EXPECT_NE(picture.find("<g id=\"" + module + "\">"), std::string::npos) << module;
}

}  // namespace
