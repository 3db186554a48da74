// The canvas of `patchhost edit` in headless Chromium, driven through
// chromedriver by canvas_checks.py as a person uses it (pointer drags,
// clicks, keys, the wheel, the clipboard, a second tab), on the demo patch,
// one scenario a test; then what the host did with it: the values through
// the new link, the saved patch, and the API's refusals of garbage.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "CanvasSupport.h"
#include "testing/ClientPrograms.h"
#include "testing/LoopbackClient.h"

namespace {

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

class CanvasPage : public BrowserScenarioTest {
protected:
    // Runs the checks of the scenario on the host's canvas.
    ClientRun scenario(const std::string& name, CanvasHost* host, int serverPort) {
        std::string url = host ? "http://127.0.0.1:" + std::to_string(host->port()) + "/" : "";
        return browserScenario("canvas_checks.py", name, url,
                               {std::to_string(serverPort), host ? host->patchFile() : "", PATCHHOST});
    }
};

TEST_F(CanvasPage, theDemoIsDrawnEditedAndFollowedInASecondTab) {
    int serverPort = freePort();
    CanvasHost host(demoOn(serverPort));
    ASSERT_TRUE(host.started()) << host.process().errors();
    ClientRun run = scenario("editing", &host, serverPort);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;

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
        // Larger than other bodies, within an edit's bound: nested deep, not JSON.
        {std::string(70 * 1024, '['), 400},
    };
    for (const Garbage& each : garbage)
        EXPECT_EQ(host.post("/api/edit", each.body), each.status) << each.body.substr(0, 80);
    EXPECT_TRUE(host.get("/api/patch").is_object());
}

TEST_F(CanvasPage, aPageOpenedAtTheAddressWithTheTokenTakesItForACookieAndDropsItFromTheAddress) {
    CanvasHost host(smallCanvasPatch, {"--canvas", "0.0.0.0:0"});
    ASSERT_TRUE(host.started()) << host.process().errors();
    ASSERT_FALSE(host.token().empty()) << host.process().errors();
    const std::string url = "http://127.0.0.1:" + std::to_string(host.port()) + "/?token=" + host.token();
    ClientRun run = runClient(
        python,
        {SOURCE_DIR "/host/patchhost/tests/canvas_token.py", chromedriver, chromium, profile.root(), url},
        browserTimeout);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
    EXPECT_EQ(host.shape()["modules"]["n"]["x"], 40) << "the page's edit was made";
}

TEST_F(CanvasPage, aSelectedLinkOrModuleIsRemovedAndBroughtBack) {
    int serverPort = freePort();
    CanvasHost host(demoOn(serverPort));
    ASSERT_TRUE(host.started()) << host.process().errors();
    ClientRun run = scenario("removing", &host, serverPort);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
}

TEST_F(CanvasPage, theSheetRenamesAndASaveTakesTheFieldsBeingEditedAndLoadsAgain) {
    int serverPort = freePort();
    CanvasHost host(demoOn(serverPort));
    ASSERT_TRUE(host.started()) << host.process().errors();
    ClientRun run = scenario("sheet_and_save", &host, serverPort);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;

    host.process().signal(SIGINT);
    EXPECT_TRUE(exitedCleanly(host.process().waitForExit(patienceTimeout))) << host.process().errors();
    // What the canvas saved is a patch that the host reads and draws again.
    auto draw = startPatchHost({"draw", host.patchFile(), "-o", host.folder().path("again.svg")},
                               host.folder().root());
    EXPECT_TRUE(exitedCleanly(draw->waitForExit(patienceTimeout))) << draw->errors();
    std::string picture = host.folder().read("again.svg");
    for (const char* module : {"on", "srv", "shown", "greeting"})
        EXPECT_NE(picture.find("<g id=\"" + std::string(module) + "\">"), std::string::npos) << module;
}

TEST_F(CanvasPage, theSheetCaptionsEachSettingWithItsLabelAndANumberWithItsRange) {
    CanvasHost host("load " SMOOTHER_PLUGIN "\nload " COUNTER_PLUGIN
                    "\nmodule sm Smoother 40 40 100 60\nmodule c Counter 240 40 100 60\n");
    ASSERT_TRUE(host.started()) << host.process().errors();
    ClientRun run = scenario("declared_sheet", &host, 0);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
}

// The host's mark of a module's problem, here the watch over the patch lock
// naming a module that holds it: a server that lost its port shows the same.
TEST_F(CanvasPage, aModuleThatHoldsThePatchIsMarkedWithWhatTheHostSaysOfIt) {
    CanvasHost host("load " LIFE_MISTAKES_PLUGIN
                    "\nmodule n Integer 40 40 80 40\n  value 0\n"
                    "module b Blocks 240 40 100 60\n");
    ASSERT_TRUE(host.started()) << host.process().errors();
    ClientRun run = scenario("held_patch", &host, 0);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
    // The delivery never ends: the host is not asked to end in order.
    host.process().signal(SIGKILL);
}

TEST_F(CanvasPage, aFileChangedByAnotherProgramIsShownInEveryTabAndKeptOverOrReadAgain) {
    int serverPort = freePort();
    CanvasHost host(demoOn(serverPort));
    ASSERT_TRUE(host.started()) << host.process().errors();
    ClientRun run = scenario("file_changed", &host, serverPort);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
}

TEST_F(CanvasPage, linksShowTheirEndsAndPinsTheirNamesAndLinksAreDrawnAndMovedFromEitherEnd) {
    int serverPort = freePort();
    CanvasHost host(demoOn(serverPort));
    ASSERT_TRUE(host.started()) << host.process().errors();
    ClientRun run = scenario("links_and_pins", &host, serverPort);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
}

TEST_F(CanvasPage, selectionsMoveAndGoAsOneStepAndCopiesPasteThroughTheClipboard) {
    int serverPort = freePort();
    CanvasHost host(demoOn(serverPort));
    ASSERT_TRUE(host.started()) << host.process().errors();
    ClientRun run = scenario("selection_and_clipboard", &host, serverPort);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
}

TEST_F(CanvasPage, theWheelAndAPinchZoomTheBackgroundPansFitShowsAllAndDarkModeIsDark) {
    int serverPort = freePort();
    CanvasHost host(demoOn(serverPort));
    ASSERT_TRUE(host.started()) << host.process().errors();
    ClientRun run = scenario("view", &host, serverPort);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
}

TEST_F(CanvasPage, theKeysAreListedAndQuickAddMenusAlignAndZoomServeABigPatch) {
    int serverPort = freePort();
    CanvasHost host(demoOn(serverPort));
    ASSERT_TRUE(host.started()) << host.process().errors();
    ClientRun run = scenario("editor_tools", &host, serverPort);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
}

// Rows of 40 modules close together, as canvas_checks.py's big_patch has them.
std::string gridPatch(int modules) {
    std::string text, links;
    for (int pair = 0; pair < modules / 2; ++pair) {
        const int x = 20 + pair % 20 * 200, y = 20 + pair / 20 * 70;
        const std::string n = std::to_string(pair);
        text += "module integer" + n + " Integer " + std::to_string(x) + " " + std::to_string(y) + " 80 40\n";
        text += "  value " + n + "\nmodule print" + n + " Print " + std::to_string(x + 100) + " " +
                std::to_string(y) + " 90 60\n";
        links += "link integer" + n + ".out print" + n + ".int\n";
    }
    return text + links;
}

TEST_F(CanvasPage, aBigPatchShowsFacesAsTheyComeIntoViewFramesAmongManyAndEditsOfAnotherTab) {
    CanvasHost host(gridPatch(2000));
    ASSERT_TRUE(host.started()) << host.process().errors();
    ClientRun run = scenario("big_patch", &host, 0);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
}

TEST_F(CanvasPage, aLostHostShowsAtOnceAndOneBackIsShownAnewWithTheLogOfItsRun) {
    ClientRun run = scenario("connection", nullptr, 0);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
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
          "ten_tabs_all_load", "ten_tabs_all_follow", "without_shared_workers_ten_more_tabs_load_and_follow"})
        EXPECT_NE(run.output.find(std::string("ok ") + check + "\n"), std::string::npos) << check << "\n"
                                                                                         << run.output;
}

}  // namespace
