// An edit inside an instance through the canvas's API: an edit of the patch
// file of its class, which every instance follows, undone as any edit, saved
// to that file with the protection of the patch's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "CanvasSupport.h"

using json = nlohmann::json;

namespace {

// Its label goes out on "tag" at the start.
const char* const labelledPatch =
    "# a labelled channel\n"
    "setting label \"none\"\n"
    "module in Inlet 10 10 80 30\n"
    "module name Text 10 100 80 40\n"
    "  value $label\n"
    "module tag Outlet 200 100 80 30\n"
    "  kind text\n"
    "link name.out tag.in\n";

// The labels differ from each other and from the file's default "none", so a tag tells whose
// setting it came from: "zero" is c0's, "one" is c1's and "none" means that no setting was given.
const char* const twoInstances =
    "module c0 labelled 40 40 120 80\n  label \"zero\"\n"
    "module c1 labelled 40 200 120 80\n  label \"one\"\n";

// The value on the instance's output "tag", as the canvas shows it.
std::string tagOf(CanvasHost& host, const std::string& instance) {
    // The value comes as the canvas writes a text, with its quotes: c0 gives "\"zero\"" and not
    // "zero". The "(none)" for a module or output that is not there has no quotes, so it can't be
    // taken for a text.
    const json patch = host.get("/api/patch");
    for (const json& module : patch["modules"])
        if (module["name"] == instance)
            for (const json& output : module["outputs"])
                if (output["tag"] == "tag") return output["value"].get<std::string>();
    return "(none)";
}

// One entry for a patch file however many instances it has: c0 and c1 share the one of
// labelled.patch.
json filesOf(CanvasHost& host) { return host.get("/api/patch")["files"]; }

// Each test starts from two instances of one class file and must first assert started(): without a
// listening canvas the host has no client, and the first request would go through a null pointer.
class OnTheCanvasAnInstance : public testing::Test {
protected:
    OnTheCanvasAnInstance()
        : classFile_(classes_.write("labelled.patch", labelledPatch)),
          host_(twoInstances, {"--plugins", classes_.path("")}) {}

    // The order of the members matters. The class file must be written before the host starts and
    // looks for its class, and the host, declared last, is destroyed first, while the folder it
    // uses is still there.
    TempFolder classes_;
    std::string classFile_;
    CanvasHost host_;
};

TEST_F(OnTheCanvasAnInstance, takesAnEditInsideAsAnEditOfItsFileThatEveryInstanceFollowsSavedAndUndone) {
    ASSERT_TRUE(host_.started()) << host_.process().errors();
    EXPECT_EQ(tagOf(host_, "c0"), "\"zero\"");
    // "inside" names the instance, but "module" is the name within the class's file, without "c0/"
    // before it. The plain text takes the place of $label in the file, so c1 shows "same" too
    // although its own label is still "one".
    const json edit = {
        {"inside", "c0"}, {"op", "property"}, {"module", "name"}, {"name", "value"}, {"value", "same"}};
    ASSERT_EQ(host_.edit(edit), 200);
    EXPECT_EQ(tagOf(host_, "c0"), "\"same\"");
    EXPECT_EQ(tagOf(host_, "c1"), "\"same\"");
    // Compared whole, so it also holds that there is one entry and not one for each instance. The
    // folder's path already ends in its separator, as the file name is put straight after it.
    EXPECT_EQ(filesOf(host_), json::parse(R"([{"file": ")" + classes_.path("") + "labelled.patch" +
                                          R"(", "unsaved": true, "fileChanged": false}])"));

    ASSERT_EQ(host_.post("/api/save", ""), 200);
    // Only the edited value may differ: the comment line, the setting and the layout of the rest
    // must come back byte for byte.
    EXPECT_EQ(classes_.read("labelled.patch"), replaced(labelledPatch, "value $label", "value \"same\""));
    EXPECT_EQ(filesOf(host_)[0]["unsaved"], false);

    // The undo reaches back past the save. It must restore $label itself and not the text that it
    // stood for, or c0 and c1 would not differ again; the second save then gives the file's first
    // text.
    ASSERT_EQ(host_.post("/api/undo", ""), 200);
    EXPECT_EQ(tagOf(host_, "c0"), "\"zero\"");
    EXPECT_EQ(tagOf(host_, "c1"), "\"one\"");
    ASSERT_EQ(host_.post("/api/save", ""), 200);
    EXPECT_EQ(classes_.read("labelled.patch"), labelledPatch);
}

TEST_F(OnTheCanvasAnInstance, refusesAnEditInsideThatWouldChangeItsPinsAndChangesNothing) {
    ASSERT_TRUE(host_.started()) << host_.process().errors();
    json reply;
    // One more Outlet would give every instance another output, so the edit is refused as a whole:
    // the file doesn't count as unsaved and c1 keeps its value.
    EXPECT_EQ(
        host_.edit(
            {{"inside", "c1"}, {"op", "add"}, {"class", "Outlet"}, {"x", 0}, {"y", 0}, {"name", "more"}},
            &reply),
        400);
    EXPECT_NE(reply.dump().find("the pins of 'labelled' would change"), std::string::npos) << reply;
    EXPECT_EQ(filesOf(host_)[0]["unsaved"], false);
    EXPECT_EQ(tagOf(host_, "c1"), "\"one\"");
    EXPECT_EQ(host_.edit({{"inside", "nobody"}, {"op", "remove"}, {"module", "name"}}, &reply), 400);
    EXPECT_NE(reply.dump().find("no instance of a patch file named 'nobody'"), std::string::npos) << reply;
}

TEST_F(OnTheCanvasAnInstance, savesNoEditInsideOverAFileThatAnotherProgramChangedUnlessTheSaveOverwrites) {
    ASSERT_TRUE(host_.started()) << host_.process().errors();
    // A move alters one number of the file, x from 10 to 20, which makes the expected text at the
    // end easy to derive.
    ASSERT_EQ(host_.edit({{"inside", "c0"}, {"op", "move"}, {"module", "name"}, {"x", 20}, {"y", 100}}), 200);
    // The stream is a temporary, closed at the end of this statement, so the added line is in the
    // file before the save is tried.
    std::ofstream(classFile_, std::ios::app) << "# another editor's\n";
    const std::string theirs = classes_.read("labelled.patch");
    json reply;
    EXPECT_EQ(host_.post("/api/save", "", &reply), 409);
    EXPECT_EQ(reply["fileChanged"], true) << reply;
    EXPECT_EQ(classes_.read("labelled.patch"), theirs);
    EXPECT_EQ(filesOf(host_)[0]["fileChanged"], true);
    // With overwrite the canvas's text replaces the whole file and nothing is merged: the expected
    // text is made from labelledPatch, so the line added by the other program must be gone.
    ASSERT_EQ(host_.post("/api/save", R"({"overwrite": true})"), 200);
    EXPECT_EQ(classes_.read("labelled.patch"),
              replaced(labelledPatch, "name Text 10 100", "name Text 20 100"));
}

TEST_F(OnTheCanvasAnInstance, isAddedFromItsClassOnThePaletteAndTakenAwayByAnUndo) {
    ASSERT_TRUE(host_.started()) << host_.process().errors();
    const json classes = host_.get("/api/patch")["classes"];
    EXPECT_NE(std::find(classes.begin(), classes.end(), "labelled"), classes.end()) << classes;
    EXPECT_EQ(std::find(classes.begin(), classes.end(), "canvas"), classes.end()) << "the patch's own file";
    json reply;
    // No name is given, so the host makes one of the class and a number, labelled1. No label is
    // given either, so the tag shows the file's default, "none".
    ASSERT_EQ(host_.edit({{"op", "add"}, {"class", "labelled"}, {"x", 300}, {"y", 40}}, &reply), 200);
    EXPECT_EQ(reply["name"], "labelled1");
    EXPECT_EQ(tagOf(host_, "labelled1"), "\"none\"");
    ASSERT_EQ(host_.edit({{"op", "property"}, {"module", "labelled1"}, {"name", "label"}, {"value", "new"}}),
              200);
    EXPECT_EQ(tagOf(host_, "labelled1"), "\"new\"");
    ASSERT_EQ(host_.post("/api/save", ""), 200);
    // The place 300 40 is that of the edit; the size 100 50 was not in the request and comes from
    // the host. The label is saved as an indented line below its module.
    EXPECT_NE(host_.folder()
                  .read("canvas.patch")
                  .find("module labelled1 labelled 300 40 100 50\n  label \"new\"\n"),
              std::string::npos)
        << host_.folder().read("canvas.patch");
    // Two edits take two undos, the latest first: the label goes back to the default, then the
    // module goes. The save between them doesn't cut the history.
    ASSERT_EQ(host_.post("/api/undo", ""), 200);
    EXPECT_EQ(tagOf(host_, "labelled1"), "\"none\"");
    ASSERT_EQ(host_.post("/api/undo", ""), 200);
    EXPECT_EQ(tagOf(host_, "labelled1"), "(none)");
}

TEST_F(OnTheCanvasAnInstance, isBroughtBackWithItsSettingsByTheUndoOfItsRemovalAndRenamed) {
    ASSERT_TRUE(host_.started()) << host_.process().errors();
    ASSERT_EQ(host_.edit({{"op", "remove"}, {"module", "c1"}}), 200);
    EXPECT_EQ(tagOf(host_, "c1"), "(none)");
    ASSERT_EQ(host_.post("/api/undo", ""), 200);
    EXPECT_EQ(tagOf(host_, "c1"), "\"one\"");
    ASSERT_EQ(host_.edit({{"op", "rename"}, {"module", "c1"}, {"name", "first"}}), 200);
    EXPECT_EQ(tagOf(host_, "first"), "\"one\"");
}

// The value on the output "out" of the module inside, as the canvas shows
// the instance's patch.
std::string insideValueOf(CanvasHost& host, const std::string& instance, const std::string& module) {
    // The module is asked for by its full name, as "c0/name", since the view of an instance puts
    // the instance before each name. It must have an output: the index 0 is not checked on a const
    // value.
    const json patch = host.get("/api/patch?inside=" + instance);
    for (const json& each : patch["modules"])
        if (each["name"] == module) return each["outputs"][0]["value"].get<std::string>();
    return "(none)";
}

TEST_F(OnTheCanvasAnInstance, showsThePatchItRunsWithItsOwnValuesOfNow) {
    ASSERT_TRUE(host_.started()) << host_.process().errors();
    const json inside = host_.get("/api/patch?inside=c1");
    EXPECT_EQ(inside["inside"], "c1");
    EXPECT_EQ(inside["class"], "labelled");
    json names = json::array();
    for (const json& module : inside["modules"]) names.push_back(module["name"]);
    // Three strings in braces make a JSON array, and arrays compare in order, so the modules must
    // come in the order of the class's file.
    EXPECT_EQ(names, json({"c1/in", "c1/name", "c1/tag"}));
    EXPECT_EQ(inside["links"][0]["from"], "c1/name.out");
    EXPECT_EQ(insideValueOf(host_, "c0", "c0/name"), "\"zero\"");
    EXPECT_EQ(insideValueOf(host_, "c1", "c1/name"), "\"one\"");
    // Edited through c1 and looked at through c0, so the view of the other instance is shown to
    // follow the file as well.
    ASSERT_EQ(
        host_.edit(
            {{"inside", "c1"}, {"op", "property"}, {"module", "name"}, {"name", "value"}, {"value", "new"}}),
        200);
    EXPECT_EQ(insideValueOf(host_, "c0", "c0/name"), "\"new\"");
    // No instance of that name: a 404, which the client gives as no reply.
    EXPECT_TRUE(host_.get("/api/patch?inside=nobody").is_null());
}

// The canvas opens the sheet of a module shown inside an instance.
TEST_F(OnTheCanvasAnInstance, givesTheSheetOfAModuleInsideByItsNameFromOutside) {
    ASSERT_TRUE(host_.started()) << host_.process().errors();
    // The slash of c1/name is written %2F, so that the name stays one segment of the path and
    // doesn't run into the "/sheet" after it.
    const json sheet = host_.get("/api/modules/c1%2Fname/sheet");
    EXPECT_EQ(sheet["name"], "c1/name");
    EXPECT_EQ(sheet["class"], "Text");
    EXPECT_TRUE(host_.get("/api/modules/c1%2Fnobody/sheet").is_null());
}

}  // namespace
