// A paste of a plug-in's modules into a patch that does not load it: the
// load is an edit of its own, undone with the paste, saved as the file's
// load statement; only a plug-in of the host's folders, by its name.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "CanvasSupport.h"

using json = nlohmann::json;

namespace {

const json loadTextTap = {{"op", "load"}, {"plugin", "JTextTapObj"}};
const json addTextTap = {{"op", "add"}, {"class", "JTextTapObj"}, {"name", "f"}, {"x", 10}, {"y", 200}};

// A file that cannot be opened gives an empty text and no error, so the caller's comparison is
// what fails.
std::string fileText(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool loads(const json& patch, const std::string& plugin) {
    for (const json& loaded : patch["plugins"])
        if (loaded == plugin) return true;
    return false;
}

TEST(CanvasLoad, aPasteLoadsThePluginItNeedsAndItsUndoTakesTheLoadBack) {
    CanvasHost host(smallCanvasPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    json reply;
    // Tried alone first, to show that the class is unknown here and that the group below succeeds
    // because of its load.
    ASSERT_EQ(host.edit(addTextTap, &reply), 400);
    EXPECT_EQ(reply["error"], "unknown class 'JTextTapObj'") << "without the load";

    EventStream stream(host.port());
    ASSERT_TRUE(stream.waitUntilOpen(patienceTimeout));
    // The load comes first in the group, because the addition after it needs the class that the
    // plug-in brings.
    ASSERT_EQ(host.edit({{"op", "group"}, {"edits", {loadTextTap, addTextTap}}}, &reply), 200) << reply;
    EXPECT_TRUE(stream.waitFor("change", R"("plugins":["JTextTapObj"])", patienceTimeout)) << stream.text();
    json patch = host.get("/api/patch");
    EXPECT_TRUE(loads(patch, "JTextTapObj")) << patch["plugins"];
    EXPECT_TRUE(host.shape()["modules"].contains("f"));
    ASSERT_EQ(host.post("/api/save", ""), 200);
    // A reverse search from position 0 can match only at the very start, so the load statement
    // must be the file's first line, ahead of the modules that need it.
    EXPECT_EQ(fileText(host.patchFile()).rfind("load JTextTapObj\n", 0), 0u) << fileText(host.patchFile());

    ASSERT_EQ(host.post("/api/undo", "", &reply), 200);
    // One undo takes back both edits of the group, and the label names them last one first.
    EXPECT_EQ(reply["undid"], "addition of f, load JTextTapObj");
    patch = host.get("/api/patch");
    EXPECT_FALSE(loads(patch, "JTextTapObj")) << patch["plugins"];
    ASSERT_EQ(host.post("/api/save", ""), 200);
    // Searches for the bare word, which works only as long as the small patch has no "load" of its
    // own.
    EXPECT_EQ(fileText(host.patchFile()).find("load"), std::string::npos) << fileText(host.patchFile());
    ASSERT_EQ(host.post("/api/redo", ""), 200);
    EXPECT_TRUE(loads(host.get("/api/patch"), "JTextTapObj")) << "the library, still loaded, is named again";
}

TEST(CanvasLoad, loadsOnlyAPluginOfTheHostsFoldersByItsName) {
    // The patch loads xserver from the start so that the last row below can ask for it a second
    // time.
    CanvasHost host("load xserver\n" + std::string(smallCanvasPatch));
    ASSERT_TRUE(host.started()) << host.process().errors();
    const json before = host.get("/api/patch")["plugins"];
    // JTextTapObj loads by its plain name in the test above, so the rows with a path before it or
    // an ending after it are refused for their form, not for lack of the plug-in. PATCHHOST must
    // be a string literal, as the compiler joins it to the text around it.
    const struct {
        const char* plugin;
        const char* error;
    } refusals[] = {
        {PATCHHOST, "no plug-in named '" PATCHHOST "' in the plug-in folders"},
        {"../plugins/JTextTapObj", "no plug-in named '../plugins/JTextTapObj' in the plug-in folders"},
        {"JTextTapObj.so", "no plug-in named 'JTextTapObj.so' in the plug-in folders"},
        {"nothing", "no plug-in named 'nothing' in the plug-in folders"},
        {"xserver", "the patch loads 'xserver' already"},
    };
    for (const auto& refusal : refusals) {
        json reply;
        EXPECT_EQ(host.edit({{"op", "load"}, {"plugin", refusal.plugin}}, &reply), 400) << refusal.plugin;
        EXPECT_EQ(reply["error"], refusal.error) << reply;
    }
    EXPECT_EQ(host.get("/api/patch")["plugins"], before);
    // A refused load leaves no step, so there is nothing to undo.
    EXPECT_EQ(host.post("/api/undo", ""), 409);
}

}  // namespace
