// What an edit tells the tabs: just what changed, numbered so that a tab
// knows when it missed one; which pins the faces draw; faces sent once; the
// log so far for a tab that opens late; edits of many modules as one step;
// the unsaved state from the history, and the console's saves; what a copy
// needs; rename.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "CanvasSupport.h"
#include "testing/WaitUntil.h"

using json = nlohmann::json;

namespace {

// Many times the time a repaint takes to be drawn and sent.
constexpr std::chrono::milliseconds repaintPatience{500};

// The data of each event of the name, in order.
std::vector<json> eventsNamed(const std::string& text, const std::string& name) {
    std::vector<json> found;
    const std::string mark = "event: " + name + "\ndata: ";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
        size_t start = at + mark.size();
        found.push_back(json::parse(text.substr(start, text.find('\n', start) - start)));
    }
    return found;
}

struct Change {
    const char* name;
    json operation;
    // The parts of the change event that must be as given.
    json expected;
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.operation.dump(); }

const Change changes[] = {
    {"add",
     {{"op", "add"}, {"class", "Print"}, {"x", 5}, {"y", 6}},
     {{"removed", json::array()}, {"linked", json::array()}, {"unlinked", json::array()}}},
    {"link",
     {{"op", "link"}, {"from", "t.out"}, {"to", "p.string"}},
     {{"modules", json::array()}, {"linked", {{{"from", "t.out"}, {"to", "p.string"}, {"value", "\"\""}}}}}},
    {"unlink",
     {{"op", "unlink"}, {"from", "n.out"}, {"to", "p.int"}},
     {{"modules", json::array()}, {"unlinked", {{{"from", "n.out"}, {"to", "p.int"}}}}}},
    {"remove",
     {{"op", "remove"}, {"module", "p"}},
     {{"modules", json::array()}, {"removed", {"p"}}, {"unlinked", {{{"from", "n.out"}, {"to", "p.int"}}}}}},
    {"rename",
     {{"op", "rename"}, {"module", "n"}, {"name", "m"}},
     {{"removed", {"n"}},
      {"linked", {{{"from", "m.out"}, {"to", "p.int"}, {"value", "5"}}}},
      {"unlinked", {{{"from", "n.out"}, {"to", "p.int"}}}}}},
};

class CanvasChange : public testing::TestWithParam<Change> {};

TEST_P(CanvasChange, carriesJustWhatChangedAndItsUndoTheOpposite) {
    const Change& change = GetParam();
    CanvasHost host(smallCanvasPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    EventStream stream(host.port());
    ASSERT_TRUE(stream.waitUntilOpen(patienceTimeout));
    json before = host.shape();
    int revision = host.get("/api/patch")["revision"];

    ASSERT_EQ(host.edit(change.operation), 200);
    ASSERT_TRUE(stream.waitFor("change", "\"revision\":" + std::to_string(revision + 1), patienceTimeout))
        << stream.text();
    json told = eventsNamed(stream.text(), "change").back();
    for (const auto& [key, value] : change.expected.items())
        EXPECT_EQ(told[key], value) << key << ": " << told;
    EXPECT_EQ(told["unsaved"], true);
    for (const json& module : told["modules"]) EXPECT_TRUE(module.contains("face")) << module;

    ASSERT_EQ(host.post("/api/undo", ""), 200);
    ASSERT_TRUE(stream.waitFor("change", "\"revision\":" + std::to_string(revision + 2), patienceTimeout));
    json undone = eventsNamed(stream.text(), "change").back();
    EXPECT_EQ(undone["unsaved"], false) << "back at the state that was read";
    EXPECT_EQ(host.shape(), before);
    EXPECT_TRUE(eventsNamed(stream.text(), "patch").empty()) << "no tab reads the whole patch again";
}

INSTANTIATE_TEST_SUITE_P(EveryStructuralEdit, CanvasChange, testing::ValuesIn(changes),
                         [](const testing::TestParamInfo<Change>& info) { return info.param.name; });

TEST(CanvasChanges, pinsSayWhetherTheFaceDrawsTheirSquare) {
    CanvasHost host("load xserver\nmodule s XServer\n  numberOutputValues 1\nmodule n Integer\n");
    ASSERT_TRUE(host.started()) << host.process().errors();
    json patch = host.get("/api/patch");
    auto square = [&](int module, const char* side, const std::string& tag) {
        for (const json& pin : patch["modules"][module][side])
            if (pin["tag"] == tag) return pin["square"];
        return json();
    };
    EXPECT_EQ(square(0, "inputs", "int_4"), true);
    EXPECT_EQ(square(0, "outputs", "int_0"), true);
    EXPECT_EQ(square(0, "outputs", "int_2"), false) << "beyond numberOutputValues";
    EXPECT_EQ(square(1, "outputs", "out"), true);
}

TEST(CanvasChanges, aMoveSendsItsFaceOnceInTheChange) {
    CanvasHost host(smallCanvasPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    EventStream stream(host.port());
    ASSERT_TRUE(stream.waitUntilOpen(patienceTimeout));
    ASSERT_EQ(host.edit({{"op", "move"}, {"module", "t"}, {"x", 30}, {"y", 110}}), 200);
    EXPECT_TRUE(stream.waitFor("change", R"("name":"t")", patienceTimeout)) << stream.text();
    // The move's repaint draws the same face: nothing more is sent.
    EXPECT_FALSE(stream.waitFor("face", R"("module":"t")", repaintPatience)) << stream.text();
}

TEST(CanvasChanges, aTabThatOpensLateIsGivenTheLogSoFar) {
    CanvasHost host(smallCanvasPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    ASSERT_TRUE(host.process().waitForLine("p.int 5", patienceTimeout));
    EventStream stream(host.port());
    EXPECT_TRUE(stream.waitFor("log", "canvas: http://127.0.0.1:", patienceTimeout)) << stream.text();
    EXPECT_TRUE(stream.waitFor("log", R"("line":"p.int 5")", patienceTimeout)) << "Print's lines too";
}

TEST(CanvasChanges, aGroupIsOneStepAndTheUnsavedMarkFollowsTheHistory) {
    CanvasHost host(smallCanvasPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    json before = host.shape();
    json group = {{"op", "group"},
                  {"edits",
                   {{{"op", "move"}, {"module", "n"}, {"x", 60}, {"y", 60}},
                    {{"op", "remove"}, {"module", "p"}},
                    {{"op", "add"},
                     {"class", "Integer"},
                     {"name", "copied"},
                     {"x", 1},
                     {"y", 2},
                     {"width", 90},
                     {"height", 50},
                     {"settings", {"value 9"}}}}}};
    ASSERT_EQ(host.edit(group), 200);
    json after = host.shape();
    EXPECT_EQ(after["modules"]["n"]["x"], 60);
    EXPECT_FALSE(after["modules"].contains("p"));
    EXPECT_EQ(host.get("/api/modules/copied/sheet")["value"]["value"], 9);
    EXPECT_EQ(host.get("/api/patch")["unsaved"], true);

    ASSERT_EQ(host.post("/api/save", ""), 200);
    EXPECT_EQ(host.get("/api/patch")["unsaved"], false);
    ASSERT_EQ(host.post("/api/undo", ""), 200);
    EXPECT_EQ(host.shape(), before) << "one undo takes the whole group back";
    EXPECT_EQ(host.get("/api/patch")["unsaved"], true);
    ASSERT_EQ(host.post("/api/redo", ""), 200);
    EXPECT_EQ(host.get("/api/patch")["unsaved"], false) << "redone to the saved state";

    // A group whose last edit fails changes nothing.
    json failing = {
        {"op", "group"},
        {"edits",
         {{{"op", "move"}, {"module", "n"}, {"x", 1}, {"y", 1}}, {{"op", "remove"}, {"module", "nobody"}}}}};
    json reply;
    EXPECT_EQ(host.edit(failing, &reply), 400);
    EXPECT_EQ(reply["error"], "no module named 'nobody'");
    EXPECT_EQ(host.shape()["modules"]["n"]["x"], 60);
}

TEST(CanvasChanges, addsOfAGroupThatNameNoModuleEachGetAFreeName) {
    CanvasHost host(smallCanvasPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    const json add = {{"op", "add"}, {"class", "Integer"}, {"x", 1}, {"y", 2}};
    json named = add;
    named["name"] = "integer2";
    const json renamed = {{"op", "rename"}, {"module", "n"}, {"name", "integer3"}};
    json reply;
    ASSERT_EQ(host.edit({{"op", "group"}, {"edits", {add, named, renamed, add, add}}}, &reply), 200) << reply;
    json modules = host.shape()["modules"];
    for (const char* name : {"integer1", "integer2", "integer3", "integer4", "integer5"})
        EXPECT_TRUE(modules.contains(name)) << name << " in " << modules;
}

TEST(CanvasChanges, aConsoleSaveToThePatchsOwnFileClearsTheUnsavedMarkAndACopyDoesNot) {
    CanvasHost host(smallCanvasPatch, {"--console"});
    ASSERT_TRUE(host.started()) << host.process().errors();
    EventStream stream(host.port());
    ASSERT_TRUE(stream.waitUntilOpen(patienceTimeout));
    const std::string patchFile = host.patchFile();
    const struct {
        const char* what;
        std::string file;
        bool saved;
    } saves[] = {
        {"a copy", host.folder().path("copy.patch"), false},
        {"the patch's file", patchFile, true},
        {"the patch's file by another path",
         host.folder().root() + "/./" + std::filesystem::path(patchFile).filename().string(), true},
    };
    size_t savedEvents = 0;
    int x = 30;
    for (const auto& save : saves) {
        ++x;
        ASSERT_EQ(host.edit({{"op", "move"}, {"module", "n"}, {"x", x}, {"y", 20}}), 200);
        ASSERT_EQ(host.get("/api/patch")["unsaved"], true) << save.what;
        host.process().writeInput("save " + save.file + "\n");
        const std::string moved = "module n Integer " + std::to_string(x) + " 20 ";
        ASSERT_TRUE(waitUntil(
            [&] {
                std::ifstream file(save.file);
                std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
                return text.find(moved) != std::string::npos;
            },
            patienceTimeout))
            << save.what << ": " << host.process().errors();
        EXPECT_EQ(host.get("/api/patch")["unsaved"], !save.saved) << save.what;
        if (save.saved) ++savedEvents;
        EXPECT_TRUE(waitUntil([&] { return eventsNamed(stream.text(), "unsaved").size() == savedEvents; },
                              patienceTimeout))
            << save.what << ": " << stream.text();
    }
}

TEST(CanvasChanges, aModuleGivesItsSettingsAsPatchLinesAndThePatchItsPlugins) {
    CanvasHost host("load xserver\n" + std::string(smallCanvasPatch));
    ASSERT_TRUE(host.started()) << host.process().errors();
    json patch = host.get("/api/patch");
    EXPECT_EQ(patch["plugins"], json::array({"xserver"}));
    EXPECT_EQ(patch["modules"][0]["settings"], json::array({"value 5"}));
    EXPECT_EQ(patch["modules"][1]["settings"], json::array({"value \"\""}));
}

}  // namespace
