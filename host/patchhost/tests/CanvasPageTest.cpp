// The canvas of `patchhost edit` in headless Chromium, driven through
// chromedriver by canvas_checks.py as a person uses it (pointer drags,
// clicks, keys, the wheel, a second tab), on the demo patch; then what the
// host did with it: the values through the new link, the saved patch, and
// the API's refusals of garbage.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "CanvasSupport.h"
#include "testing/ClientPrograms.h"
#include "testing/LoopbackClient.h"

namespace {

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

// The word after "added " in the checks' report.
std::string addedModule(const std::string& report) {
    const std::string mark = "\nadded ";
    size_t at = report.find(mark);
    if (at == std::string::npos) return std::string();
    at += mark.size();
    return report.substr(at, report.find('\n', at) - at);
}

class CanvasPage : public RealClientTest {
protected:
    void SetUp() override {
        requireProgram("python3", python);
        requireProgram("chromium", chromium);
        requireProgram("chromedriver", chromedriver);
    }
    std::string python, chromium, chromedriver;
    TempFolder profile;
};

TEST_F(CanvasPage, theDemoIsDrawnEditedFollowedInASecondTabSavedAndLoadsAgain) {
    int serverPort = freePort();
    CanvasHost host(demoOn(serverPort));
    ASSERT_TRUE(host.started()) << host.process().errors();
    std::string url = "http://127.0.0.1:" + std::to_string(host.port()) + "/";

    ClientRun run = runClient(python,
                              {SOURCE_DIR "/host/patchhost/tests/canvas_checks.py", chromedriver, chromium,
                               profile.root(), url, std::to_string(serverPort), host.patchFile()},
                              browserTimeout);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
    for (const char* check :
         {"drawn", "palette_adds_a_module", "string_onto_integer_is_refused", "drag_links_output_to_input",
          "second_tab_follows", "set_request_shows_on_its_pin", "dragged_module_moves_in_both_tabs",
          "delete_removes_a_link_and_undo_brings_it_back", "delete_removes_a_module_and_undo_brings_it_back",
          "sheet_value_stops_and_starts_the_server", "save_writes_the_patch",
          "wheel_zooms_and_a_drag_of_the_background_pans"})
        EXPECT_NE(run.output.find(std::string("ok ") + check + "\n"), std::string::npos) << check << "\n"
                                                                                         << run.output;

    // The "/set?" value reached the Print that the palette added, through the link the drag made.
    std::string added = addedModule(run.output);
    ASSERT_FALSE(added.empty()) << run.output;
    EXPECT_TRUE(host.process().waitForLine(added + ".int 42", patienceTimeout)) << host.process().output();

    // Garbage after all that is refused, and the host runs on.
    struct Garbage {
        std::string body;
        int status;
    };
    const Garbage garbage[] = {
        {R"({"op": "move", "module": )", 400},
        {"[1, 2, 3]", 400},
        {R"({"op": "fly"})", 400},
        {R"({"op": "move", "module": "nobody", "x": 1, "y": 1})", 400},
        {R"({"op": "link", "from": "on.out", "to": "srv.nowhere"})", 400},
        {R"({"op": "property", "module": "srv", "name": "port", "value": 1e12})", 400},
        {R"({"op": "value", "module": "on", "value": "one"})", 400},
        {std::string(70 * 1024, '['), 413},
    };
    for (const Garbage& each : garbage)
        EXPECT_EQ(host.post("/api/edit", each.body), each.status) << each.body.substr(0, 80);
    EXPECT_TRUE(host.get("/api/patch").is_object());

    host.process().signal(SIGINT);
    EXPECT_TRUE(exitedCleanly(host.process().waitForExit(patienceTimeout))) << host.process().errors();

    // What the canvas saved is a patch that the host reads and draws again.
    auto draw = startPatchHost({"draw", host.patchFile(), "-o", host.folder().path("again.svg")},
                               host.folder().root());
    EXPECT_TRUE(exitedCleanly(draw->waitForExit(patienceTimeout))) << draw->errors();
    std::string picture = host.folder().read("again.svg");
    for (const std::string& module : {std::string("on"), std::string("srv"), std::string("shown"), added})
        EXPECT_NE(picture.find("<g id=\"" + module + "\">"), std::string::npos) << module;
}

TEST_F(CanvasPage, tenTabsOfABrowserShareOneStreamAndAnotherSitesPageTakesNone) {
    CanvasHost host(
        "module n Integer 20 20 80 40\n  value 5\nmodule p Print 200 20 80 60\nlink n.out p.int\n");
    ASSERT_TRUE(host.started()) << host.process().errors();
    ClientRun run = runClient(python,
                              {SOURCE_DIR "/host/patchhost/tests/canvas_tabs.py", chromedriver, chromium,
                               profile.root(), std::to_string(host.port())},
                              browserTimeout);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
    for (const char* check :
         {"a_refused_stream_is_said_and_tried_again", "another_sites_images_take_no_stream",
          "ten_tabs_all_load", "ten_tabs_all_follow"})
        EXPECT_NE(run.output.find(std::string("ok ") + check + "\n"), std::string::npos) << check << "\n"
                                                                                         << run.output;
}

}  // namespace
