// The patch's file written by another program while the canvas is open:
// every tab is told, a save over it is refused until the user chooses to
// write over it, a reload reads it again, and the console's save refuses too.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "CanvasSupport.h"
#include "testing/WaitUntil.h"

using json = nlohmann::json;

namespace {

// Part of the text that the save API's error and the console's error have in common; the tests
// look for it inside the longer message. In the console's error "; `save! ...`" must follow it
// directly, so its last word matters too.
const char* const changedOnDisk = "was changed by another program since the host read or last saved it";

// The stream is a temporary: it is destroyed at the end of the statement, which flushes and closes
// the file, so the text is written out when this returns.
void appendTo(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::app) << text;
}

// As an editor saves: a new file renamed over the old one.
void writeByRename(TempFolder& folder, const std::string& path, const std::string& text) {
    // The new text is complete in the same folder before the rename puts it in place, so a reader
    // of the path finds either the old text or the new, never half of one. The path then names
    // another file than before, which a host that kept to the file it had opened would not notice.
    const std::string written = folder.write("editor.tmp", text);
    ASSERT_EQ(std::rename(written.c_str(), path.c_str()), 0);
}

}  // namespace

TEST(APatchFileChangedByAnotherProgram, isToldInEveryTabAndASaveOverItIsRefusedUnlessItOverwrites) {
    CanvasHost host(smallCanvasPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    EventStream first(host.port()), second(host.port());
    // Both streams must be open before the file changes, since the test is about tabs that are
    // already there when it happens.
    ASSERT_TRUE(first.waitUntilOpen(patienceTimeout) && second.waitUntilOpen(patienceTimeout));
    appendTo(host.patchFile(), "# added by another editor\n");
    EXPECT_TRUE(first.waitFor("file", R"("changed":true)", patienceTimeout)) << first.text();
    EXPECT_TRUE(second.waitFor("file", R"("changed":true)", patienceTimeout)) << second.text();
    // The patch's JSON has the same state, for a client that asks instead of listening.
    EXPECT_EQ(host.get("/api/patch")["fileChanged"], true);

    // Read after the append, this is the text that every refused save below must leave as it is.
    const std::string theirs = host.folder().read("canvas.patch");
    // The null entry stands for a save with nothing edited. The edits pile up on the one host, so
    // the third save is tried with both the move and the removal waiting to be written.
    const json edits[] = {
        json(),
        {{"op", "move"}, {"module", "n"}, {"x", 40}, {"y", 20}},
        {{"op", "remove"}, {"module", "t"}},
    };
    for (const json& edit : edits) {
        if (!edit.is_null()) {
            // The edit itself is accepted while the file is changed; only writing it out is
            // refused.
            ASSERT_EQ(host.edit(edit), 200) << edit;
        }
        json reply;
        EXPECT_EQ(host.post("/api/save", "", &reply), 409) << edit;
        EXPECT_NE(reply["error"].get<std::string>().find(changedOnDisk), std::string::npos) << reply;
        EXPECT_EQ(reply["fileChanged"], true);
        EXPECT_EQ(host.folder().read("canvas.patch"), theirs) << edit;
    }

    // Overwriting writes the host's patch and does not merge: the other editor's line must be gone
    // afterwards.
    ASSERT_EQ(host.post("/api/save", R"({"overwrite": true})"), 200);
    EXPECT_EQ(host.folder().read("canvas.patch").find("# added by another editor"), std::string::npos);
    EXPECT_TRUE(first.waitFor("file", R"("changed":false)", patienceTimeout)) << first.text();
    // The host's own save is no other program's change.
    EXPECT_EQ(host.post("/api/save", ""), 200);
}

TEST(APatchFileChangedByAnotherProgram, isReadAgainOnReloadWhichDropsTheUnsavedEdits) {
    CanvasHost host(smallCanvasPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    EventStream stream(host.port());
    ASSERT_TRUE(stream.waitUntilOpen(patienceTimeout));
    // This move puts n at x 40 while the file has it at 20, so the x read after the reload tells
    // whether the move was dropped.
    ASSERT_EQ(host.edit({{"op", "move"}, {"module", "n"}, {"x", 40}, {"y", 20}}), 200);
    // The misspelt "vlaue" is meant: it gives a setting that Integer does not have, to show that
    // such a line brings a warning and does not stop the reload. Correcting it would leave the
    // wait for the warning below without its text.
    const std::string theirs =
        std::string(smallCanvasPatch) + "module extra Integer 300 20 80 40\n  value 7\n  vlaue 3\n";
    writeByRename(host.folder(), host.patchFile(), theirs);
    ASSERT_TRUE(stream.waitFor("file", R"("changed":true)", patienceTimeout)) << stream.text();

    ASSERT_EQ(host.post("/api/reload", ""), 200) << host.process().errors();
    const json patch = host.get("/api/patch");
    // After the reload the patch is what the file holds, so nothing is left to save.
    EXPECT_EQ(patch["unsaved"], false);
    EXPECT_EQ(host.shape()["modules"]["n"]["x"], 20) << "the unsaved move was kept";
    EXPECT_TRUE(host.shape()["modules"].contains("extra"));
    EXPECT_TRUE(stream.waitFor("file", R"("changed":false)", patienceTimeout)) << stream.text();
    const std::string warning = "Integer has no setting 'vlaue'";
    // The warning comes through the error output of another process, so it may arrive after the
    // reply to the reload and has to be waited for.
    ASSERT_TRUE(host.process().waitForErrorText(warning, patienceTimeout)) << host.process().errors();
    // The patch read again runs: its new source reached the Print.
    EXPECT_TRUE(host.process().waitForLine("p.int 5", patienceTimeout)) << host.process().output();
    ASSERT_EQ(host.post("/api/save", ""), 200);
    // The save gives back the other program's text byte for byte, the "vlaue" line included: a
    // setting that the host could not use is kept and not dropped from the file.
    EXPECT_EQ(host.folder().read("canvas.patch"), theirs);

    // A file that no longer reads leaves the patch as it runs.
    writeByRename(host.folder(), host.patchFile(), "modul x Print\n");
    json reply;
    // The reload is refused with the reason from reading the file, and the extra module of the
    // earlier reload must still be there.
    EXPECT_EQ(host.post("/api/reload", "", &reply), 409);
    EXPECT_NE(reply["error"].get<std::string>().find("unknown statement 'modul'"), std::string::npos)
        << reply;
    EXPECT_TRUE(host.shape()["modules"].contains("extra"));
    const std::string& errors = host.process().errors();
    // The first and the last find are at the same place only if the warning is there once. Both
    // would also be equal if it were missing, but the wait above has already ruled that out.
    EXPECT_EQ(errors.find(warning), errors.rfind(warning)) << "the reload warned twice:\n" << errors;
}

TEST(APatchFileChangedByAnotherProgram, isNotWrittenOverByTheConsolesSaveButBySaveBang) {
    // The commands below are written to the host's input, for which it is started with --console.
    CanvasHost host(smallCanvasPatch, {"--console"});
    ASSERT_TRUE(host.started()) << host.process().errors();
    EventStream stream(host.port());
    ASSERT_TRUE(stream.waitUntilOpen(patienceTimeout));
    appendTo(host.patchFile(), "# added by another editor\n");
    ASSERT_TRUE(stream.waitFor("file", R"("changed":true)", patienceTimeout)) << stream.text();

    host.process().writeInput("save " + host.patchFile() + "\n");
    // The message must name the very command that writes over the file, with the path as it was
    // typed.
    EXPECT_TRUE(host.process().waitForErrorText(
        std::string(changedOnDisk) + "; `save! " + host.patchFile() + "` writes over it", patienceTimeout))
        << host.process().errors();
    // The refusal has been seen by now, so the save has been dealt with and the file can be read
    // without a race.
    EXPECT_NE(host.folder().read("canvas.patch").find("# added by another editor"), std::string::npos);

    host.process().writeInput("save! " + host.patchFile() + "\n");
    // The console's answer is not waited for here; the event is the sign that the file may be
    // read.
    EXPECT_TRUE(stream.waitFor("file", R"("changed":false)", patienceTimeout)) << stream.text();
    // The whole text is compared: the appended line is gone and the rest is as it was at the
    // start.
    EXPECT_EQ(host.folder().read("canvas.patch"), smallCanvasPatch);
}

namespace {

// As examples/texttap.patch: the Text's value reaches the reader's fileName
// when the patch starts.
const char* const linkedFileName =
    "load JTextTapObj\n"
    "module name Text 40 40 170 40\n"
    "  value \"page.html\"\n"
    "module reader JTextTapObj 260 40 170 60\n"
    "link name.out reader.filename\n";

// The reader's fileName on its sheet: the live value, and what a save writes
// when that differs.
json fileNameOnTheSheet(CanvasHost& host) {
    const json sheet = host.get("/api/modules/reader/sheet");
    for (const json& property : sheet["properties"])
        if (property["name"] == "fileName") return property;
    // Without such a property the result is null. Asking null for its "value" gives null again,
    // which equals no file name, so the wait in the test below just tries again.
    return nullptr;
}

}  // namespace

TEST(AValueThatReachesAModuleThroughAnInput, isNoEditAndAnUneditedSaveWritesTheFileByteForByte) {
    CanvasHost host(linkedFileName);
    ASSERT_TRUE(host.started()) << host.process().errors();
    // The value comes over the link once the patch runs, which may be after the host says it has
    // started, so it is polled for.
    ASSERT_TRUE(waitUntil([&] { return fileNameOnTheSheet(host)["value"] == "page.html"; }, patienceTimeout))
        << fileNameOnTheSheet(host);
    // "saved" is there because a save would write something else than the live value. It is in the
    // file's notation, so the quotes belong to it.
    EXPECT_EQ(fileNameOnTheSheet(host)["saved"], "\"\"");
    EXPECT_EQ(host.get("/api/patch")["unsaved"], false);
    ASSERT_EQ(host.post("/api/save", ""), 200);
    EXPECT_EQ(host.folder().read("canvas.patch"), linkedFileName);

    // The sheet's edit is one, and its undo gives the bytes back.
    ASSERT_EQ(
        host.edit({{"op", "property"}, {"module", "reader"}, {"name", "fileName"}, {"value", "other.html"}}),
        200);
    // Once the value is set by an edit, a save writes the live value, so the sheet has no "saved"
    // to tell apart.
    EXPECT_FALSE(fileNameOnTheSheet(host).contains("saved"));
    ASSERT_EQ(host.post("/api/save", ""), 200);
    std::string edited = linkedFileName;
    // The reader's block is the last before the "link" line, so inserting there puts the new
    // setting at the end of that block, where the save is expected to write it.
    edited.insert(edited.find("link "), "  fileName \"other.html\"\n");
    EXPECT_EQ(host.folder().read("canvas.patch"), edited);
    ASSERT_EQ(host.post("/api/undo", ""), 200);
    // The file still holds the edited text after the undo, so the patch now differs from it and
    // counts as unsaved.
    EXPECT_EQ(host.get("/api/patch")["unsaved"], true) << "the save after the edit is the one undone";
    ASSERT_EQ(host.post("/api/save", ""), 200);
    EXPECT_EQ(host.folder().read("canvas.patch"), linkedFileName);
}
