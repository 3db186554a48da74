// The edits of `patchhost edit` over its JSON API: each changes the patch,
// undo takes it back, redo makes it again.
#include <gtest/gtest.h>

#include <functional>

#include "CanvasSupport.h"
#include "testing/LoopbackClient.h"
#include "testing/PortBlocker.h"
#include "testing/WaitUntil.h"

using json = nlohmann::json;

namespace {

// The server never starts (nothing sends to its readInput); its port lies
// outside the range its sheet offers, which an undo brings back all the same.
const char* const editedPatch =
    "load xserver\n"
    "module n Integer 20 20 80 40\n"
    "  value 5\n"
    "module t Text 20 100 80 40\n"
    "  value \"hi\"\n"
    "module p Print 200 20 80 60\n"
    "module srv XServer 300 20 120 360\n"
    "  port 20000\n"
    "link n.out p.int\n"
    "link t.out p.string\n";

// The link must be spelled as CanvasHost::shape joins it, the output, one space, then the input,
// as in "n.out p.int". An empty list gives false.
bool hasLink(const json& shape, const std::string& link) {
    for (const json& made : shape["links"])
        if (made == link) return true;
    return false;
}

// An operation that must succeed, posted as it stands. The check gets the result of
// CanvasHost::shape, where modules are keyed by name, not the raw reply of /api/patch.
struct EditCase {
    const char* name;
    json operation;
    // What the edit must have made of the patch.
    std::function<bool(const json& shape)> made;
};

// Prints the request itself, since the function in the case has no readable form.
void PrintTo(const EditCase& edit, std::ostream* out) { *out << edit.operation.dump(); }

// A check looks just at what its edit should change; that nothing else is lost shows when the test
// compares whole shapes after undo. Removing p must empty the list of links because both links of
// editedPatch end there, while removing n takes just one of them. The 60.5 shows that a place
// keeps its fraction.
const EditCase editCases[] = {
    {"move",
     {{"op", "move"}, {"module", "n"}, {"x", 50}, {"y", 60.5}},
     [](const json& s) { return s["modules"]["n"]["x"] == 50 && s["modules"]["n"]["y"] == 60.5; }},
    {"add",
     {{"op", "add"}, {"class", "Integer"}, {"x", 10}, {"y", 200}},
     [](const json& s) {
         // The request gives no name. The host makes one from the class in small letters and a
         // number, and n, though an Integer, does not use up the 1.
         return s["modules"].contains("integer1") && s["modules"]["integer1"]["class"] == "Integer" &&
                s["modules"]["integer1"]["x"] == 10 && s["modules"]["integer1"]["y"] == 200;
     }},
    {"removeAModuleWithItsLinks",
     {{"op", "remove"}, {"module", "p"}},
     [](const json& s) { return !s["modules"].contains("p") && s["links"].empty(); }},
    {"removeAModuleWithItsSettings",
     {{"op", "remove"}, {"module", "n"}},
     [](const json& s) { return !s["modules"].contains("n") && !hasLink(s, "n.out p.int"); }},
    {"link",
     {{"op", "link"}, {"from", "n.out"}, {"to", "srv.readInput"}},
     [](const json& s) { return hasLink(s, "n.out srv.readInput"); }},
    {"unlink",
     {{"op", "unlink"}, {"from", "t.out"}, {"to", "p.string"}},
     [](const json& s) { return !hasLink(s, "t.out p.string") && hasLink(s, "n.out p.int"); }},
    {"integerProperty",
     {{"op", "property"}, {"module", "srv"}, {"name", "port"}, {"value", 8081}},
     [](const json& s) { return s["modules"]["srv"]["properties"]["port"] == 8081; }},
    {"switchProperty",
     {{"op", "property"}, {"module", "srv"}, {"name", "debug"}, {"value", 1}},
     [](const json& s) { return s["modules"]["srv"]["properties"]["debug"] == 1; }},
    {"textProperty",
     {{"op", "property"}, {"module", "t"}, {"name", "value"}, {"value", "two words"}},
     [](const json& s) { return s["modules"]["t"]["value"]["value"] == "two words"; }},
    {"value",
     {{"op", "value"}, {"module", "n"}, {"value", 9}},
     [](const json& s) { return s["modules"]["n"]["value"]["value"] == 9; }},
};

class CanvasEdit : public testing::TestWithParam<EditCase> {};

// Compares whole shapes: undo must give exactly the one from before the edit, and redo exactly the
// one from after it.
TEST_P(CanvasEdit, changesThePatchAndUndoTakesItBackAndRedoMakesItAgain) {
    const EditCase& edit = GetParam();
    CanvasHost host(editedPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    json before = host.shape();
    // A failed request makes the shape null, and two nulls would compare equal, so the test must
    // not go on with one.
    ASSERT_TRUE(before.is_object());

    json reply;
    ASSERT_EQ(host.edit(edit.operation, &reply), 200) << reply;
    EXPECT_EQ(reply["ok"], true);
    json after = host.shape();
    EXPECT_TRUE(edit.made(after)) << after.dump(1);

    ASSERT_EQ(host.post("/api/undo", ""), 200);
    EXPECT_EQ(host.shape(), before);
    ASSERT_EQ(host.post("/api/redo", ""), 200);
    EXPECT_EQ(host.shape(), after);
    // The history holds a single edit and the first redo has used it up, so the second one must be
    // refused.
    EXPECT_EQ(host.post("/api/redo", "", &reply), 409);
    EXPECT_EQ(reply["error"], "nothing to redo");
}

INSTANTIATE_TEST_SUITE_P(EveryEdit, CanvasEdit, testing::ValuesIn(editCases),
                         [](const testing::TestParamInfo<EditCase>& info) { return info.param.name; });

// The first half checks the numbering: with print1 taken, the next Print becomes print2. The
// second half shows that n.out can feed two inputs, as the new link leaves the one to p.int in
// place.
TEST(CanvasEditing, aNewModuleIsNamedByTheHostAndValuesFlowThroughANewLink) {
    CanvasHost host(editedPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    json reply;
    ASSERT_EQ(host.edit({{"op", "add"}, {"class", "Print"}, {"x", 0}, {"y", 0}}, &reply), 200);
    EXPECT_EQ(reply["name"], "print1");
    ASSERT_EQ(host.edit({{"op", "add"}, {"class", "Print"}, {"x", 0}, {"y", 0}}, &reply), 200);
    EXPECT_EQ(reply["name"], "print2");
    ASSERT_EQ(host.edit({{"op", "link"}, {"from", "n.out"}, {"to", "print2.int"}}), 200);
    // The patch starts with 5, so the lines with 12 can come only from this edit, made after the
    // link.
    ASSERT_EQ(host.edit({{"op", "value"}, {"module", "n"}, {"value", 12}}), 200);
    EXPECT_TRUE(host.process().waitForLine("print2.int 12", patienceTimeout)) << host.process().output();
    EXPECT_TRUE(host.process().waitForLine("p.int 12", patienceTimeout));
}

// The value 1 of module on starts the server through the link as the patch loads. Whether the
// listener is open is judged from outside, by trying to bind its port.
TEST(CanvasEditing, aRemovedServerStopsListeningAndTheUndoneOneStartsWhenTold) {
    int port = freePort();
    CanvasHost host(
        "load xserver\n"
        "module on Integer\n"
        "  value 1\n"
        "module srv XServer\n"
        "  port " +
        std::to_string(port) +
        "\n"
        "link on.out srv.readInput\n");
    ASSERT_TRUE(host.started()) << host.process().errors();
    // Without this wait the port could be free merely because the server had not started yet, and
    // the check after the removal would prove nothing.
    ASSERT_TRUE(
        host.process().waitForErrorText("listens on 127.0.0.1:" + std::to_string(port), patienceTimeout));
    ASSERT_EQ(host.edit({{"op", "remove"}, {"module", "srv"}}), 200);
    // A closed listener is kept bound for a tenth of a second.
    EXPECT_TRUE(waitUntil([&] { return anotherProgramCanBind(port); }, patienceTimeout))
        << "the server's listener is closed";
    ASSERT_EQ(host.post("/api/undo", ""), 200);
    // The undo brings back the module and its link, and the value must then travel that link to
    // start the server. It is sent although the module already holds 1.
    ASSERT_EQ(host.edit({{"op", "value"}, {"module", "on"}, {"value", 1}}), 200);
    EXPECT_TRUE(waitUntil([&] { return !anotherProgramCanBind(port); }, patienceTimeout))
        << host.process().errors();
}

// Saves after a move and a removal, then has a second host load the file and write it out once
// more.
TEST(CanvasEditing, saveWritesThePatchWithItsEditsAndItLoadsAgain) {
    CanvasHost host(editedPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    ASSERT_EQ(host.edit({{"op", "move"}, {"module", "srv"}, {"x", 400}, {"y", 30}}), 200);
    ASSERT_EQ(host.edit({{"op", "remove"}, {"module", "t"}}), 200);
    ASSERT_EQ(host.post("/api/save", ""), 200);
    std::string saved = host.folder().read("canvas.patch");
    // The place is the new one, while the size 120 by 360 comes through unchanged.
    EXPECT_NE(saved.find("module srv XServer 400 30 120 360\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("module t "), std::string::npos) << saved;

    auto again = startPatchHost({"save", host.patchFile(), "-o", host.folder().path("again.patch")});
    EXPECT_TRUE(exitedCleanly(again->waitForExit(patienceTimeout))) << again->errors();
    // Equal texts show that loading the saved file loses nothing and that saving it again does not
    // reorder or reformat it.
    EXPECT_EQ(host.folder().read("again.patch"), saved);
}

TEST(CanvasEditing, saveKeepsTheFileAsWrittenButTheEditedLinesAndAfterAnUndoWritesItAsItWas) {
    const std::string written =
        "# by hand\n"
        "module n Integer 20 20 80 40   # the source\n"
        "  value 5\n"
        "\n"
        "module p Print 200 20 80 60\n"
        "link n.out p.int\n";
    CanvasHost host(written);
    ASSERT_TRUE(host.started()) << host.process().errors();
    ASSERT_EQ(host.edit({{"op", "move"}, {"module", "n"}, {"x", 30}, {"y", 20}}), 200);
    ASSERT_EQ(host.post("/api/save", ""), 200);
    EXPECT_EQ(host.folder().read("canvas.patch"),
              replaced(written, "module n Integer 20 20", "module n Integer 30 20"));
    ASSERT_EQ(host.post("/api/undo", ""), 200);
    ASSERT_EQ(host.post("/api/save", ""), 200);
    EXPECT_EQ(host.folder().read("canvas.patch"), written);
}

}  // namespace
