// What a save writes of a patch read from a file: the file itself, byte for
// byte, until it is edited; then the file with only the edit's lines
// rewritten; and the file again once the edit is undone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "fundor/JPatchLock.h"
#include "patch/EditHistory.h"
#include "patch/PatchReader.h"
#include "patch/PatchWriter.h"
#include "testing/TempFolder.h"

namespace {

// Checks the text that a save writes for a patch read from a file, against the original with only
// the expected lines changed. Tables pair an edit with its expected text; the fixture reads a
// patch into a document and changes it through an edit history, and savedText asks the writer for
// the result. Most checks also undo the edit and expect the original bytes again, spelling,
// spacing and comments included. The last test needs no edits: it reads each example patch and
// compares the save with the file on disk.
const std::vector<std::string> pluginFolders = {PLUGIN_DIR};

// Binary mode keeps line endings as they are, which a comparison byte for byte needs. A file that
// cannot be opened gives an empty string.
std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string savedText(PatchDocument& document) {
    std::string text, error;
    EXPECT_TRUE(patchText(document, text, error)) << error;
    return text;
}

// The text with the first "from" replaced by "to".
std::string replacedOnce(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    // Without this check a row whose text no longer matches the original would quietly expect no
    // change at all.
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Written by hand: comments above modules and links, blank lines, a module
// without a place, a real spelt as an integer, an aligned comment, a port
// out of range and a key that no module knows.
const char* const handWritten =
    "# A patch written by hand.\n"
    "load xserver\n"
    "\n"
    "# the source\n"
    "module on Integer 20 20 80 40\n"
    "  value 1\n"
    "module ratio Real\n"
    "  value 10       # ten\n"
    "module shown Print 300 20 80 60\n"
    "# the server, given only its port\n"
    "module srv XServer 400 20 120 360\n"
    "    port 99999\n"
    "    colour \"blue\"\n"
    "\n"
    "link on.out shown.int\n"
    "# the ratio, shown\n"
    "link ratio.out shown.real\n";

// The edits as one, in order.
template <typename... Steps>
std::unique_ptr<PatchEdit> inOrder(Steps... steps) {
    // Filled by push_back because a unique_ptr cannot be copied out of an initializer list. The
    // fold over the comma runs from left to right, so the steps keep the order of the arguments.
    std::vector<std::unique_ptr<PatchEdit>> all;
    (all.push_back(std::move(steps)), ...);
    // The group is a single step of the history, so one undo takes back all of its parts.
    return groupEdit(std::move(all));
}

// The edit is made afresh by each call, because the history takes ownership of what it performs
// and two tests go through this table. The order of the rows matters to the test that performs
// them one after another, and so does the word "removed" in a row's name, which leaves the row out
// there.
struct Edit {
    const char* what;
    std::function<std::unique_ptr<PatchEdit>()> edit;
    // The text that the save writes after the edit.
    std::function<std::string(const std::string& original)> saved;
};

const Edit edits[] = {
    {"a move", [] { return moveEdit("shown", 310, 25.5); },
     [](const std::string& text) {
         // Only the two place numbers change; the size 80 60 behind them is not part of the match
         // and must stay.
         return replacedOnce(text, "module shown Print 300 20 ", "module shown Print 310 25.5 ");
     }},
    {"a move of a module the file gives no place", [] { return moveEdit("ratio", -10, 200); },
     [](const std::string& text) {
         // There are no numbers to replace, so all four are added: the new place and a size of 80
         // by 40.
         return replacedOnce(text, "module ratio Real\n", "module ratio Real -10 200 80 40\n");
     }},
    {"a setting of the file", [] { return propertyEdit("srv", "port", JWord{"8081"}); },
     [](const std::string& text) { return replacedOnce(text, "    port 99999\n", "    port 8081\n"); }},
    {"a setting that the file leaves out", [] { return propertyEdit("srv", "debug", JWord{"1"}); },
     [](const std::string& text) {
         // The new entry goes under the last one, even though that has a key no module knows, and
         // takes the four spaces of indentation used there.
         return replacedOnce(text, "    colour \"blue\"\n", "    colour \"blue\"\n    debug 1\n");
     }},
    {"a value", [] { return valueEdit("ratio", 2.5); },
     [](const std::string& text) {
         // Only the number is swapped. The seven spaces before the comment stay, so the comment
         // moves one column to the right, 2.5 being one character longer than 10.
         return replacedOnce(text, "  value 10       # ten\n", "  value 2.5       # ten\n");
     }},
    {"a new module", [] { return addModuleEdit("Integer", "integer1", 5, 6); },
     [](const std::string& text) {
         // A new module goes after the last module's entries and before the blank line and the
         // links. It is written with its size and its value, 0 for a new Integer.
         return replacedOnce(text, "    colour \"blue\"\n",
                             "    colour \"blue\"\nmodule integer1 Integer 5 6 80 40\n  value 0\n");
     }},
    {"a module removed, with its links", [] { return removeModuleEdit("shown"); },
     [](const std::string& text) {
         // Both links end at this module, so both go. The second takes the comment directly above
         // it along; the first has only a blank line above, which stays.
         return replacedOnce(replacedOnce(replacedOnce(text, "module shown Print 300 20 80 60\n", ""),
                                          "link on.out shown.int\n", ""),
                             "# the ratio, shown\nlink ratio.out shown.real\n", "");
     }},
    {"a module removed with the comments above it", [] { return removeModuleEdit("srv"); },
     [](const std::string& text) {
         return replacedOnce(text,
                             "# the server, given only its port\nmodule srv XServer 400 20 120 360\n"
                             "    port 99999\n    colour \"blue\"\n",
                             "");
     }},
    {"a link", [] { return linkEdit(JWord{"on.out"}, JWord{"srv.readInput"}); },
     [](const std::string& text) { return text + "link on.out srv.readInput\n"; }},
    {"an unlink", [] { return unlinkEdit(JWord{"on.out"}, JWord{"shown.int"}); },
     [](const std::string& text) { return replacedOnce(text, "link on.out shown.int\n", ""); }},
    {"a rename", [] { return renameEdit("srv", "server"); },
     [](const std::string& text) {
         // No link names srv in the original, so the module's own line is the only one to change.
         return replacedOnce(text, "module srv XServer ", "module server XServer ");
     }},
    {"a rename of a module in several links", [] { return renameEdit("shown", "display"); },
     [](const std::string& text) {
         return replacedOnce(replacedOnce(replacedOnce(text, "module shown ", "module display "),
                                          "link on.out shown.int\n", "link on.out display.int\n"),
                             "link ratio.out shown.real\n", "link ratio.out display.real\n");
     }},
    {"a rename and one back", [] { return inOrder(renameEdit("on", "off"), renameEdit("off", "on")); },
     [](const std::string& text) { return text; }},
    {"a rename to the name of a module removed",
     [] { return inOrder(removeModuleEdit("ratio"), renameEdit("on", "ratio")); },
     [](const std::string& text) {
         // The old ratio and its link must be gone before the name is used again. Otherwise the
         // link of the removed module would seem to belong to the renamed one.
         std::string edited = replacedOnce(text, "module ratio Real\n  value 10       # ten\n", "");
         edited = replacedOnce(edited, "# the ratio, shown\nlink ratio.out shown.real\n", "");
         edited = replacedOnce(edited, "module on ", "module ratio ");
         return replacedOnce(edited, "link on.out ", "link ratio.out ");
     }},
    {"two modules swapping names",
     [] { return inOrder(renameEdit("on", "t"), renameEdit("ratio", "on"), renameEdit("t", "ratio")); },
     [](const std::string& text) {
         // The name t is only a step on the way and must not reach the saved text. What is saved
         // depends on the names at the end, not on the renames between.
         std::string edited = replacedOnce(text, "module on Integer", "module ratio Integer");
         edited = replacedOnce(edited, "module ratio Real", "module on Real");
         edited = replacedOnce(edited, "link on.out", "link ratio.out");
         // After the line above, both links begin with "link ratio.out". The target shown.real is
         // what picks out the second, which must now start at on.
         return replacedOnce(edited, "link ratio.out shown.real", "link on.out shown.real");
     }},
};

class ASave : public testing::Test {
protected:
    std::string read(const std::string& text) {
        const std::string path = folder.write("hand.patch", text);
        std::string error;
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns a string.
        EXPECT_TRUE(PatchReader::readFile(document, path, pluginFolders, error)) << error;
        return path;
    }

    TempFolder folder;
    JPatchLock::Hold patchLock;
    PatchDocument document;
    // Bound to the document declared just before it, so that order has to stay.
    EditHistory history{document};
};

TEST_F(ASave, ofAnEditChangesOnlyItsLinesAndOfItsUndoTheFileAsItWas) {
    read(handWritten);
    ASSERT_EQ(savedText(document), handWritten);
    for (const Edit& edit : edits) {
        std::string reason;
        ASSERT_TRUE(history.perform(edit.edit(), reason)) << edit.what << ": " << reason;
        // Worked out from the original text, not from the last save, so an error in one row cannot
        // carry over into what the next one expects.
        const std::string edited = edit.saved(handWritten);
        EXPECT_EQ(savedText(document), edited) << edit.what;
        ASSERT_TRUE(history.undo(reason)) << edit.what << ": " << reason;
        EXPECT_EQ(savedText(document), handWritten) << edit.what;
        ASSERT_TRUE(history.redo(reason)) << edit.what << ": " << reason;
        EXPECT_EQ(savedText(document), edited) << edit.what;
        // The second undo comes after a redo and brings the document back to the original for the
        // next row.
        ASSERT_TRUE(history.undo(reason)) << edit.what << ": " << reason;
    }
}

TEST_F(ASave, ofEditsOneAfterTheOtherWritesEachAtItsPlaceAndTheirUndoTheFile) {
    read(handWritten);
    std::string reason;
    for (const Edit& edit : edits) {
        // Rows that remove a module are left out by their name, because later rows still need the
        // modules they would take away.
        if (std::string(edit.what).find("removed") != std::string::npos) continue;
        ASSERT_TRUE(history.perform(edit.edit(), reason)) << edit.what << ": " << reason;
    }
    // The edits build on each other. Modules on and ratio have swapped names, so the Integer is
    // now ratio and the Real, with its value 2.5, is on. The link added from on.out to
    // srv.readInput has followed both renames and reads ratio.out server.readInput. The first link
    // is gone through the unlink.
    EXPECT_EQ(savedText(document),
              "# A patch written by hand.\n"
              "load xserver\n"
              "\n"
              "# the source\n"
              "module ratio Integer 20 20 80 40\n"
              "  value 1\n"
              "module on Real -10 200 80 40\n"
              "  value 2.5       # ten\n"
              "module display Print 310 25.5 80 60\n"
              "# the server, given only its port\n"
              "module server XServer 400 20 120 360\n"
              "    port 8081\n"
              "    colour \"blue\"\n"
              "    debug 1\n"
              "module integer1 Integer 5 6 80 40\n"
              "  value 0\n"
              "\n"
              "# the ratio, shown\n"
              "link on.out display.real\n"
              "link ratio.out server.readInput\n");
    // Undo returns false once no step is left, which ends the loop; the reason it gives then is
    // not looked at.
    while (history.undo(reason)) {
    }
    EXPECT_EQ(savedText(document), handWritten);
}

TEST_F(ASave, ofAModuleRemovedAndAnotherMadeUnderItsNameWritesTheNewOneInFull) {
    read("module a Integer 0 0 80 40\n  value 3\nmodule p Print\nlink a.out p.int\n");
    std::string reason;
    ASSERT_TRUE(history.perform(removeModuleEdit("a"), reason)) << reason;
    ASSERT_TRUE(history.perform(addModuleEdit("Text", "a", 1, 2), reason)) << reason;
    ASSERT_TRUE(history.perform(linkEdit(JWord{"a.out"}, JWord{"p.string"}), reason)) << reason;
    // The new module stands after p, not where the old one was, and has nothing of the old
    // Integer: neither its place nor its value 3. The old link to p.int is gone as well.
    EXPECT_EQ(savedText(document),
              "module p Print\nmodule a Text 1 2 80 40\n  value \"\"\nlink a.out p.string\n");
}

TEST_F(ASave, ofAModuleRemovedAndAnotherOfItsClassMadeUnderItsNameWritesTheNewOneInFull) {
    const char* const withUnknownKey =
        "module a Integer 0 0 80 40\n  # a's note\n  vlaue 3\n  value 1\nmodule p Print\n";
    read(withUnknownKey);
    std::string reason;
    ASSERT_TRUE(history.perform(removeModuleEdit("a"), reason)) << reason;
    ASSERT_TRUE(history.perform(addModuleEdit("Integer", "a", 1, 2), reason)) << reason;
    // With the same name and the same class it is still a new module: the note, the unknown key
    // and the value 1 of the old one are absent, and the value is 0.
    EXPECT_EQ(savedText(document), "module p Print\nmodule a Integer 1 2 80 40\n  value 0\n");
    // Two undos, run from left to right: the first takes back the new module, the second brings
    // back the removed one.
    ASSERT_TRUE(history.undo(reason) && history.undo(reason)) << reason;
    EXPECT_EQ(savedText(document), withUnknownKey);
}

TEST_F(ASave, ofASheetEditOfAFractionalPlaceUndoneIsTheFileAsItWas) {
    // The spellings 210.50 and 310.0 have zeros that a number printed afresh would normally lose,
    // so the undo has to bring back the file's own text and not just an equal value.
    const char* const fractional = "module start Print 210.50 310.0 170 60\n";
    read(fractional);
    std::string reason;
    ASSERT_TRUE(history.perform(propertyEdit("start", "x", JWord{"211"}), reason)) << reason;
    // The edit sets x alone, so 310.0 keeps its spelling although it stands on the same line.
    EXPECT_EQ(savedText(document), "module start Print 211 310.0 170 60\n");
    ASSERT_TRUE(history.undo(reason)) << reason;
    EXPECT_EQ(savedText(document), fractional);
    ASSERT_TRUE(history.redo(reason)) << reason;
    EXPECT_EQ(savedText(document), "module start Print 211 310.0 170 60\n");
}

TEST_F(ASave, keepsTheByteOrderMarkThatTheFileBeginsWith) {
    // The three bytes EF BB BF are the UTF-8 byte order mark. The first line must still be read as
    // a module in spite of them, and an edit of that very line must not drop them.
    read("\xEF\xBB\xBFmodule a Print 0 0 80 60\n");
    std::string reason;
    ASSERT_TRUE(history.perform(moveEdit("a", 5, 0), reason)) << reason;
    EXPECT_EQ(savedText(document), "\xEF\xBB\xBFmodule a Print 5 0 80 60\n");
}

// Whose a comment is, when the module or the link that it is near goes.
struct CommentCase {
    const char* what;
    // The whole file before the edit, which is also what the undo must give back.
    const char* text;
    std::function<std::unique_ptr<PatchEdit>()> edit;
    // Written out in full, not derived from the original, so that each row shows exactly which
    // comments are left.
    const char* saved;
};

// What stands around a comment decides whose it is. The first and third rows both remove the
// module under a comment: in the first the comment begins the file and stays, in the third a load
// line comes before it and it goes with the module. Blank lines do not count as such a line, as
// the second row shows.
const CommentCase commentCases[] = {
    {"the comment that begins the file stays when the first module goes",
     "# the file's own\nmodule a Print\nmodule b Print\n", [] { return removeModuleEdit("a"); },
     "# the file's own\nmodule b Print\n"},
    {"the comment that begins the file after blank lines stays", "\n# the file's own\nmodule a Print\n",
     [] { return removeModuleEdit("a"); }, "\n# the file's own\n"},
    {"a comment directly above a module goes with it",
     "load xserver\n# a's\nmodule a Print\nmodule b Print\n", [] { return removeModuleEdit("a"); },
     "load xserver\nmodule b Print\n"},
    {"a note indented under the module's last entry goes with it",
     "# the file's\n\nmodule a Integer\n  value 1\n  # a's note\nmodule b Print\n",
     [] { return removeModuleEdit("a"); }, "# the file's\n\nmodule b Print\n"},
    {"a note indented under a module without entries goes with it",
     "module a Print\n\t# a's note\nmodule b Print\n", [] { return removeModuleEdit("a"); },
     "module b Print\n"},
    {"a comment after a blank line stays", "module a Print\n\n# about b\n\nmodule b Print\n",
     [] { return removeModuleEdit("a"); }, "\n# about b\n\nmodule b Print\n"},
    {"a comment directly above a link goes with it",
     "module a Integer\nmodule p Print\n# a into p\nlink a.out p.int\n",
     [] { return unlinkEdit(JWord{"a.out"}, JWord{"p.int"}); }, "module a Integer\nmodule p Print\n"},
    {"a link's comment goes with the link that a removed module takes",
     "module a Integer\nmodule p Print\n# a into p\nlink a.out p.int\n", [] { return removeModuleEdit("a"); },
     "module p Print\n"},
    {"a setting added goes under the last entry, above the module's notes",
     "load xserver\nmodule s XServer\n  port 8080\n  # the server's note\n",
     [] { return propertyEdit("s", "debug", JWord{"1"}); },
     "load xserver\nmodule s XServer\n  port 8080\n  debug 1\n  # the server's note\n"},
};

TEST_F(ASave, takesTheCommentsOfWhatGoesAndKeepsTheOthers) {
    for (const CommentCase& comment : commentCases) {
        // Each row gets its own document and history in place of the fixture's, so nothing of one
        // row's patch or its undo steps reaches the next.
        PatchDocument one;
        EditHistory oneHistory{one};
        std::string error, reason;
        const std::string path = folder.write("commented.patch", comment.text);
        ASSERT_TRUE(PatchReader::readFile(one, path, pluginFolders, error)) << error;
        ASSERT_TRUE(oneHistory.perform(comment.edit(), reason)) << comment.what << ": " << reason;
        EXPECT_EQ(savedText(one), comment.saved) << comment.what;
        ASSERT_TRUE(oneHistory.undo(reason)) << comment.what << ": " << reason;
        EXPECT_EQ(savedText(one), comment.text) << comment.what;
    }
}

TEST_F(ASave, ofARenameRenamesEveryLinkThatNamesTheModuleEvenTwiceOnALine) {
    // The letter d also occurs in "load", "doubler" and "round", so a plain replacement in the
    // text would spoil other words. Only the module's line and the ends of its links may change,
    // both ends where a link leads back to its own module.
    const char* const linkedToItself =
        "load doubler\n"
        "# twice, and twice again\n"
        "module d Doubler 10 10 80 40\n"
        "module p Print\n"
        "link d.out d.in   # round\n"
        "link d.out p.int\n";
    // The new name is also a word of the comment above the module. Going back to d must leave that
    // comment alone, which it would not if the undo searched the text for "twice".
    const char* const renamed =
        "load doubler\n"
        "# twice, and twice again\n"
        "module twice Doubler 10 10 80 40\n"
        "module p Print\n"
        "link twice.out twice.in   # round\n"
        "link twice.out p.int\n";
    read(linkedToItself);
    std::string reason;
    ASSERT_TRUE(history.perform(renameEdit("d", "twice"), reason)) << reason;
    EXPECT_EQ(savedText(document), renamed);
    ASSERT_TRUE(history.undo(reason)) << reason;
    EXPECT_EQ(savedText(document), linkedToItself);
    ASSERT_TRUE(history.redo(reason)) << reason;
    EXPECT_EQ(savedText(document), renamed);
}

TEST(AnExample, isSavedByteForByte) {
    // Held by the test itself, since it does not use the fixture that otherwise holds it.
    JPatchLock::Hold patchLock;
    int examples = 0;
    // The folder is joined to the path as adjacent string literals, so SOURCE_DIR must be a
    // literal. Folders below it are searched too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SOURCE_DIR "/examples")) {
        if (entry.path().extension() != ".patch") continue;
        ++examples;
        PatchDocument document;
        std::string error;
        ASSERT_TRUE(PatchReader::readFile(document, entry.path().string(), pluginFolders, error)) << error;
        EXPECT_EQ(savedText(document), fileText(entry.path().string())) << entry.path();
    }
    // If no patch were found, the loop would compare nothing and the test would pass; the count
    // prevents that.
    EXPECT_GT(examples, 0);
}

}  // namespace
