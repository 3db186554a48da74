// The canvas's notes, its minimap and the marks of modules whose code threw,
// in headless Chromium through canvas_notes_map_marks.py, and what the host
// keeps of them.
#include <gtest/gtest.h>

#include "CanvasSupport.h"
#include "testing/ClientPrograms.h"

namespace {

// Runs a host on a patch given as text, then works on it either through its HTTP API or through a
// named scenario of the Python browser script, whose success is the test's result. The API test
// checks its edits against the replies, the event stream, the history, the saved file and the
// notes read back. The fixture only hands the script the canvas's address and the patch file. Each
// test makes a host of its own and first asserts that it started, since the port and the file are
// used from there on.
class CanvasNotesMapMarks : public BrowserScenarioTest {
protected:
    ClientRun scenario(const std::string& name, CanvasHost& host) {
        return browserScenario("canvas_notes_map_marks.py", name,
                               "http://127.0.0.1:" + std::to_string(host.port()) + "/", {host.patchFile()});
    }
};

using json = nlohmann::json;

// The notes as /api/patch gives them, by name: place, size and text.
json notesOf(CanvasHost& host) {
    json notes = json::object();
    // Kept in a named variable because operator[] returns a reference into it: looping over the
    // "notes" of a temporary could leave the loop with a dead object.
    const json patch = host.get("/api/patch");
    for (const json& note : patch["notes"])
        notes[note["name"].get<std::string>()] = {note["x"], note["y"], note["width"], note["height"],
                                                  note["text"]};
    return notes;
}

TEST(CanvasNotes, areMadeChangedAndRemovedAsStepsOfTheHistoryToldToEveryTabAndSavedInTheFile) {
    // The file holds a backslash and an n, which the host reads as a line break. The file gives
    // the note no name, so the host calls it note1.
    CanvasHost host("module n Integer 40 40 80 40\n# note 10 200 160 80 \"read\\nfrom the file\"\n");
    ASSERT_TRUE(host.started()) << host.process().errors();
    EventStream stream(host.port());
    // The stream has to be open before the first edit, or that edit's change could be sent with
    // nobody listening.
    ASSERT_TRUE(stream.waitUntilOpen(patienceTimeout));
    EXPECT_EQ(notesOf(host), json({{"note1", {10, 200, 160, 80, "read\nfrom the file"}}}));

    json reply;
    ASSERT_EQ(
        host.edit({{"op", "addNote"}, {"x", 300}, {"y", 20}, {"width", 120}, {"height", 60}, {"text", "new"}},
                  &reply),
        200);
    EXPECT_EQ(reply["name"], "note2");
    // The fragment ends after the name, so the other members of the note may come in whatever
    // form.
    EXPECT_TRUE(stream.waitFor("change", R"("notes":[{"name":"note2")", patienceTimeout)) << stream.text();
    // Only the members given change: note1 keeps its y, width and height, and note2 below keeps
    // its place and text.
    ASSERT_EQ(host.edit({{"op", "setNote"}, {"note", "note1"}, {"x", 15.5}, {"text", "changed"}}), 200);
    ASSERT_EQ(host.edit({{"op", "setNote"}, {"note", "note2"}, {"width", 200}, {"height", 90}}), 200);
    EXPECT_EQ(notesOf(host),
              json({{"note1", {15.5, 200, 160, 80, "changed"}}, {"note2", {300, 20, 200, 90, "new"}}}));
    // Three edits make three steps. The edit that both moved note1 and changed its text is one
    // step, labelled by the text.
    EXPECT_EQ(host.get("/api/history")["steps"],
              json::parse(
                  R"([{"label": "addition of note2", "done": true}, {"label": "text of note1", "done": true},
                              {"label": "resize of note2", "done": true}])"));

    // Names are not written to the file, only place, size and text, so a reload numbers the notes
    // afresh in the file's order.
    ASSERT_EQ(host.post("/api/save", ""), 200);
    EXPECT_EQ(host.folder().read("canvas.patch"),
              "module n Integer 40 40 80 40\n# note 15.5 200 160 80 \"changed\"\n"
              "# note 300 20 200 90 \"new\"\n");

    ASSERT_EQ(host.edit({{"op", "removeNote"}, {"note", "note1"}}), 200);
    EXPECT_TRUE(stream.waitFor("change", R"("removedNotes":["note1"])", patienceTimeout)) << stream.text();
    // The first case relies on note1 having just been removed. Each of the others has one member
    // missing or of the wrong type, and the error names that member.
    const struct {
        json operation;
        const char* error;
    } refused[] = {
        {{{"op", "setNote"}, {"note", "note1"}, {"x", 1}}, "no note named 'note1'"},
        {{{"op", "setNote"}, {"note", "note2"}, {"y", "up"}}, "\"y\" must be a number"},
        {{{"op", "addNote"}, {"x", 1}, {"y", 1}, {"width", 40}}, "\"height\" must be a number"},
        {{{"op", "addNote"}, {"x", 1}, {"y", 1}, {"width", 40}, {"height", 20}, {"text", 7}},
         "\"text\" must be a string"},
    };
    for (const auto& each : refused) {
        EXPECT_EQ(host.edit(each.operation, &reply), 400) << each.operation;
        EXPECT_EQ(reply["error"], each.error) << each.operation;
    }
    // Four steps are taken back: the removal, the resize, the change of note1 and the addition.
    // The save did not empty the history, and the refused edits added no steps, or four undos
    // would not reach the first state.
    for (int step = 0; step < 4; ++step) ASSERT_EQ(host.post("/api/undo", ""), 200) << step;
    EXPECT_EQ(notesOf(host), json({{"note1", {10, 200, 160, 80, "read\nfrom the file"}}}));

    // A group of notes added takes a free name for each.
    ASSERT_EQ(host.edit({{"op", "group"},
                         {"edits",
                          {{{"op", "addNote"}, {"x", 0}, {"y", 0}, {"width", 40}, {"height", 20}},
                           {{"op", "addNote"}, {"x", 50}, {"y", 0}, {"width", 40}, {"height", 20}}}}}),
              200);
    // The undone addition freed the name note2, so the group takes note2 and note3. A note added
    // without "text" has an empty one.
    EXPECT_EQ(notesOf(host), json({{"note1", {10, 200, 160, 80, "read\nfrom the file"}},
                                   {"note2", {0, 0, 40, 20, ""}},
                                   {"note3", {50, 0, 40, 20, ""}}}));
    // The undos changed only the patch in memory. The reload drops the group and brings back the
    // two notes that the save wrote.
    ASSERT_EQ(host.post("/api/reload", ""), 200);
    EXPECT_EQ(notesOf(host),
              json({{"note1", {15.5, 200, 160, 80, "changed"}}, {"note2", {300, 20, 200, 90, "new"}}}))
        << "the file as saved";
}

TEST_F(CanvasNotesMapMarks, aNoteIsPlacedWrittenMovedResizedEditedRemovedAndSavedWithThePointerAndKeys) {
    CanvasHost host("module n Integer 40 40 80 40\nmodule m Integer 1200 800 80 40\n");
    ASSERT_TRUE(host.started()) << host.process().errors();
    ClientRun run = scenario("notes", host);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
}

TEST_F(CanvasNotesMapMarks, aPatchLargerThanTheViewHasAMinimapWhoseDragPansTheView) {
    std::string row;
    // Thirty modules stand 300 apart in one row: the last is at x 29 * 300 = 8700 and ends at
    // 8780, far wider than a browser's view.
    for (int n = 0; n < 30; ++n)
        row += "module i" + std::to_string(n) + " Integer " + std::to_string(n * 300) + " 40 80 40\n";
    CanvasHost host(row);
    ASSERT_TRUE(host.started()) << host.process().errors();
    ClientRun run = scenario("minimap", host);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
}

TEST_F(CanvasNotesMapMarks, aModuleWhoseCodeThrewIsMarkedWithTheFaultLineWhichTheLogKeeps) {
    // The value 1 of n goes over the link into e, whose engine throws on it. Nothing is linked to
    // u, so it has no fault yet when the host is first asked.
    CanvasHost host("load " THROWER_PLUGIN
                    "\nmodule n Integer 40 40 80 40\n  value 1\n"
                    "module e ThrowsInEngine 240 40 100 60\n"
                    "module u ThrowsInUpdateProperty 40 200 100 60\n"
                    "link n.out e.in\n");
    ASSERT_TRUE(host.started()) << host.process().errors();
    const std::string fault = "e (ThrowsInEngine) threw in engine(in): bad factor";
    // Waiting for the log first gives the engine time to run and throw, so the patch is not read
    // too early. The line break makes sure that the message ends there.
    EXPECT_TRUE(host.process().waitForErrorText(fault + "\n", patienceTimeout)) << host.process().errors();
    const nlohmann::json patch = host.get("/api/patch");
    // Only modules that have a problem are collected, so the comparison also fails if n or u is
    // marked.
    nlohmann::json problems = nlohmann::json::object();
    for (const nlohmann::json& module : patch["modules"])
        if (module.contains("problem")) problems[module["name"].get<std::string>()] = module["problem"];
    EXPECT_EQ(problems, nlohmann::json({{"e", fault}}));

    ClientRun run = scenario("thrown_call", host);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
}

}  // namespace
