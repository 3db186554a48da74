// Places that the canvas's edits give modules: only what a saved patch
// reads back, for every class, whatever its sheet offers; the patch that
// the canvas then saves loads and draws again.
#include <gtest/gtest.h>

#include <csignal>

#include "CanvasSupport.h"

using json = nlohmann::json;

namespace {

// The text module's sheet has no x or y of its own to bound a move.
const char* const everyKindPatch =
    "load xserver\n"
    "load JTextTapObj\n"
    "module f JTextTapObj 20 20 80 40\n"
    "module n Integer 20 100 80 40\n";

const char* const everyClass[] = {"Integer", "Real", "Text", "Print", "XServer", "JTextTapObj"};

struct Place {
    double x, y;
    int status;
};

const Place places[] = {
    {2000000, 0, 400},   {0, -2000000, 400},       {1e308, 0, 400},          {-1e308, -1e308, 400},
    {1000000.5, 0, 400}, {1000000, -1000000, 200}, {-1000000, 1000000, 200}, {0.5, 30, 200},
};

TEST(CanvasPlaces, anEditBeyondWhatAPatchFileHoldsIsRefusedAndTheSavedPatchLoads) {
    CanvasHost host(everyKindPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    for (const Place& place : places) {
        for (const char* className : everyClass) {
            json reply;
            EXPECT_EQ(
                host.edit({{"op", "add"}, {"class", className}, {"x", place.x}, {"y", place.y}}, &reply),
                place.status)
                << className << " at " << place.x << " " << place.y << ": " << reply;
            if (place.status == 400) {
                EXPECT_NE(reply["error"].get<std::string>().find("beyond what a patch file holds"),
                          std::string::npos)
                    << reply;
            }
        }
        for (const char* module : {"f", "n"}) {
            json reply;
            EXPECT_EQ(host.edit({{"op", "move"}, {"module", module}, {"x", place.x}, {"y", place.y}}, &reply),
                      place.status)
                << module << " to " << place.x << " " << place.y << ": " << reply;
        }
    }
    // Drawing every module, those at the far corners among them, keeps the host alive.
    EXPECT_TRUE(host.get("/api/patch").is_object());
    ASSERT_EQ(host.post("/api/save", ""), 200);
    host.process().signal(SIGTERM);
    EXPECT_TRUE(exitedCleanly(host.process().waitForExit(patienceTimeout))) << host.process().errors();

    auto draw = startPatchHost({"draw", host.patchFile(), "-o", host.folder().path("again.svg")},
                               host.folder().root());
    EXPECT_TRUE(exitedCleanly(draw->waitForExit(patienceTimeout))) << draw->errors();
    EXPECT_NE(host.folder().read("again.svg").find("<g id=\"f\">"), std::string::npos);
}

}  // namespace
