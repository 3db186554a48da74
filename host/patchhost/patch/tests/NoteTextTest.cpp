// The canvas's notes in a patch file: which comment lines are notes, and
// what a save and the host's own form write of them as they are made,
// changed and removed, and once that is undone.
#include <gtest/gtest.h>

#include <functional>

#include "fundor/JPatchLock.h"
#include "patch/EditHistory.h"
#include "patch/NoteEdits.h"
#include "patch/PatchReader.h"
#include "patch/PatchWriter.h"
#include "testing/TempFolder.h"

namespace {

// Tests notes from the single comment line up to a whole patch file. The first two tests call
// readNoteLine and noteLine directly, without a document. The others share a fixture that reads a
// patch into a document, changes it through an edit history and compares the text a save would
// write with the expected text. A table pairs each edit with a function that derives its expected
// text from the original, so a row states only the lines that differ.
struct NoteLineCase {
    const char* line;
    bool isNote;
    PatchNote note = {};
};

const NoteLineCase noteLines[] = {
    {R"(# note 10 20 160 80 "two\nlines")", true, {{10, 20, 160, 80}, "two\nlines"}},
    {R"(# note -5.5 0 1 1 "")", true, {{-5.5, 0, 1, 1}, ""}},
    {R"(# note 0 0 40 20 "quotes \" and \\ and # and \t")",
     true,
     {{0, 0, 40, 20}, "quotes \" and \\ and # and \t"}},
    {"# note 0 0 40 20 \"a line ending in CR LF\"\r", true, {{0, 0, 40, 20}, "a line ending in CR LF"}},
    {R"(# note 0 0 40 20 "\xC3\xA9t\xC3\xA9")", true, {{0, 0, 40, 20}, "\xC3\xA9t\xC3\xA9"}},
    // Ordinary comments, whatever they begin with.
    {"# note to self: fix the port", false},
    {"# note 10 20 160 80 unquoted", false},
    {R"(# note 10 20 160 "no height")", false},
    {R"(# note 10 20 160 80 "one" "two")", false},
    {R"(# note 10 20 0 80 "no width")", false},
    {R"(# note 2000000 20 160 80 "beyond the canvas")", false},
    {R"(# note ten 20 160 80 "a word for a number")", false},
    {R"(# note 10 20 160 80 "unterminated)", false},
    {R"(  # note 10 20 160 80 "indented: a module's comment")", false},
    {R"(#note 10 20 160 80 "no space")", false},
    {"# a comment", false},
};

TEST(ANoteLine, isACommentOfOneShapeAndAnyOtherCommentIsOrdinary) {
    for (const NoteLineCase& each : noteLines) {
        PatchNote note;
        EXPECT_EQ(readNoteLine(each.line, note), each.isNote) << each.line;
        // The note is compared only for lines that are notes; what readNoteLine leaves in it for
        // an ordinary comment is not laid down here.
        if (each.isNote) {
            EXPECT_EQ(note, each.note) << each.line;
        }
    }
}

TEST(ANoteLine, readsBackAsTheNoteItWasWrittenFor) {
    // The values sit at the edges of what a note may hold: places at plus and minus 1000000, a
    // width of 0.5, line breaks, quotes, a backslash, control bytes and an empty text.
    const PatchNote notes[] = {
        {{10, 20, 160, 80}, "plain"},
        {{-1000000, 1000000, 0.5, 1000000}, "the canvas's corners"},
        {{1.25, -3, 40, 20}, "line\nbreaks\r\nand \"quotes\" \\ \x01 bytes\x7f"},
        {{0, 0, 40, 20}, ""},
    };
    for (const PatchNote& note : notes) {
        const std::string line = noteLine(note);
        ASSERT_EQ(line.back(), '\n');
        // The first line break must also be the last character. A raw break from the note's text
        // would end the comment early, and the rest would be read as a patch line of its own.
        ASSERT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
        PatchNote read;
        // The closing line break is cut off first, because readNoteLine is given a line without
        // it.
        EXPECT_TRUE(readNoteLine(line.substr(0, line.size() - 1), read)) << line;
        EXPECT_EQ(read, note) << line;
    }
}

// Two notes stand among ordinary lines, one of them directly above a module. The comment "note to
// self" begins like a note but is none, and it sits directly above a link. The doubled backslash
// puts the two characters \n into the file, not a line break.
const char* const withNotes =
    "# the patch's own comment\n"
    "module on Integer 20 20 80 40\n"
    "  value 1\n"
    "# note 10 200 160 80 \"the source\\nsends 1\"\n"
    "module shown Print 300 20 80 60\n"
    "# note to self: an ordinary comment\n"
    "link on.out shown.int\n"
    "# note 400 200 100 50 \"last\"\n";

// Changes the first match only. A missing match fails the test, since the text would otherwise
// come back unchanged and hide a mistake in a row.
std::string replacedOnce(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The edit is made by a function because performing it hands over its unique_ptr; the table itself
// stays reusable.
struct NoteEditCase {
    const char* what;
    std::function<std::unique_ptr<PatchEdit>()> edit;
    std::function<std::string(const std::string& original)> saved;
};

const NoteEditCase noteEdits[] = {
    {"a move",
     [] {
         // The fields are x, y, width, height and text, and an empty one keeps its old value: here
         // 10 200 becomes 15 210 while 160 80 stays.
         return changeNoteEdit("note1", {15, 210, {}, {}, {}});
     },
     [](const std::string& text) {
         return replacedOnce(text, "# note 10 200 160 80 ", "# note 15 210 160 80 ");
     }},
    {"a resize",
     [] {
         return changeNoteEdit("note2", {{}, {}, 120.5, 60, {}});
     },
     [](const std::string& text) {
         return replacedOnce(text, "# note 400 200 100 50 ", "# note 400 200 120.5 60 ");
     }},
    {"a new text",
     [] {
         return changeNoteEdit("note1", {{}, {}, {}, {}, "one \"line\""});
     },
     [](const std::string& text) {
         // The quotes inside the new text are written with a backslash before each, so that the
         // note still ends at its last quote.
         return replacedOnce(text, "\"the source\\nsends 1\"", "\"one \\\"line\\\"\"");
     }},
    {"a removal", [] { return removeNoteEdit("note1"); },
     [](const std::string& text) {
         return replacedOnce(text, "# note 10 200 160 80 \"the source\\nsends 1\"\n", "");
     }},
    {"a new note",
     [] {
         return addNoteEdit("note3", {{0, 0, 40, 20}, "new"});
     },
     [](const std::string& text) { return text + "# note 0 0 40 20 \"new\"\n"; }},
    // The note right above the module is not a comment that goes with it.
    {"the module under a note removed", [] { return removeModuleEdit("shown"); },
     [](const std::string& text) {
         // Removing the module also takes its link, and with the link the ordinary comment
         // directly above it. The note above the module line stays.
         return replacedOnce(replacedOnce(text, "module shown Print 300 20 80 60\n", ""),
                             "# note to self: an ordinary comment\nlink on.out shown.int\n", "");
     }},
};

class NotesOfAFile : public testing::Test {
protected:
    void read(const std::string& text) {
        std::string error;
        // A failed ASSERT_TRUE leaves only this function, not the test that called it. The empty
        // list means that no plugin folders are given, so these patches use only modules that need
        // none.
        ASSERT_TRUE(PatchReader::readFile(document, folder.write("notes.patch", text), {}, error)) << error;
    }

    std::string saved() {
        std::string text, error;
        EXPECT_TRUE(patchText(document, text, error)) << error;
        return text;
    }

    TempFolder folder;
    JPatchLock::Hold patchLock;
    PatchDocument document;
    // The history works on the document above it and so must be declared after it; members are
    // destroyed in reverse order, the lock after both.
    EditHistory history{document};
};

// The number in a name counts notes alone: the ordinary comment between the two does not use one
// up, so the second is note2.
TEST_F(NotesOfAFile, areReadInTheFilesOrderUnderNamesOfTheirPlaceInIt) {
    read(withNotes);
    ASSERT_EQ(document.notes.size(), 2u);
    EXPECT_EQ(document.notes[0].name, "note1");
    EXPECT_EQ(document.notes[0].note, (PatchNote{{10, 200, 160, 80}, "the source\nsends 1"}));
    EXPECT_EQ(document.notes[1].name, "note2");
    EXPECT_EQ(saved(), withNotes);
}

TEST_F(NotesOfAFile, changeOnlyTheirOwnLinesAndTheirUndoWritesTheFileAsItWas) {
    read(withNotes);
    for (const NoteEditCase& edit : noteEdits) {
        std::string reason;
        ASSERT_TRUE(history.perform(edit.edit(), reason)) << edit.what << ": " << reason;
        EXPECT_EQ(saved(), edit.saved(withNotes)) << edit.what;
        // Undoing before the next row lets every row start from the same text, which is why note1
        // can be moved, rewritten and removed in turn.
        ASSERT_TRUE(history.undo(reason)) << edit.what << ": " << reason;
        EXPECT_EQ(saved(), withNotes) << edit.what;
    }
}

TEST_F(NotesOfAFile, thatAnEditWouldMakeUnreadableAreRefusedAsTheyWere) {
    read(withNotes);
    const struct {
        const char* what;
        std::unique_ptr<PatchEdit> edit;
        const char* reason;
    } refused[] = {
        {"a place beyond the canvas", changeNoteEdit("note1", {2e6, {}, {}, {}, {}}), "x"},
        {"no width", changeNoteEdit("note1", {{}, {}, 0, {}, {}}), "width"},
        {"too long a text", changeNoteEdit("note1", {{}, {}, {}, {}, std::string(mostNoteBytes + 1, 'a')}),
         "a note holds at most 10000 bytes of text"},
        {"no such note", removeNoteEdit("note9"), "no note named 'note9'"},
        {"a name taken", addNoteEdit("note2", {{0, 0, 40, 20}, ""}), "a note is named 'note2' already"},
    };
    for (const auto& each : refused) {
        // The edits are applied to the document directly, not through the history, so the refusal
        // comes from the edit itself.
        std::unique_ptr<PatchEdit> undo;
        std::string reason;
        EXPECT_FALSE(each.edit->apply(document, undo, reason)) << each.what;
        EXPECT_NE(reason.find(each.reason), std::string::npos) << each.what << ": " << reason;
    }
    // Compared once after all the refusals, which shows that none of them left a partial change
    // behind.
    EXPECT_EQ(saved(), withNotes);
}

TEST_F(NotesOfAFile, areAddedUpToTheirBoundAndNoMore) {
    read(withNotes);
    std::set<std::string> taken = noteNames(document.notes);
    size_t from = 1;
    std::string reason;
    while (document.notes.size() < mostNotes) {
        const std::string name = freeNoteName(taken, from);
        // Each new name must join the taken ones, or a later search could offer it again.
        taken.insert(name);
        ASSERT_TRUE(history.perform(addNoteEdit(name, {{0, 0, 40, 20}, ""}), reason)) << reason;
    }
    // The file brings note1 and note2, so the loop adds 998 more and ends on note1000.
    EXPECT_EQ(document.notes.back().name, "note1000") << "each the first free number";
    EXPECT_FALSE(history.perform(addNoteEdit("one more", {{0, 0, 40, 20}, ""}), reason));
    EXPECT_EQ(reason, "a patch holds at most 1000 notes");
}

TEST_F(NotesOfAFile, areWrittenLastInTheHostsOwnFormWhichReadsBackAsTheSameNotes) {
    read(withNotes);
    std::string text, error;
    ASSERT_TRUE(canonicalPatchText(document, text, error)) << error;
    // Only the text from the first link on is compared. The first note stood between two modules
    // in the file, yet here both notes follow the link, in their old order.
    EXPECT_EQ(text.substr(text.find("link ")),
              "link on.out shown.int\n"
              "# note 10 200 160 80 \"the source\\nsends 1\"\n"
              "# note 400 200 100 50 \"last\"\n");
    PatchDocument again;
    ASSERT_TRUE(PatchReader::readFile(again, folder.write("again.patch", text), {}, error)) << error;
    ASSERT_EQ(again.notes.size(), document.notes.size());
    for (size_t n = 0; n < again.notes.size(); ++n) EXPECT_EQ(again.notes[n].note, document.notes[n].note);
}

}  // namespace
