/*
 * Checks that a patch text can be read, changed and written again without disturbing what was not
 * changed. PatchSource keeps the text line by line and gives its statements; PatchRewrite takes a
 * source, collects changes to its lines, and yields the new text. Lines are addressed by an index
 * from 0 in both classes, whereas the numbers in PatchLine and PatchTextError count from 1.
 * Expected texts are compared byte for byte, so spacing, comments and line breaks count as much as
 * the statements do.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fundor/PatchSource.h"

namespace {

// A text that does not read fails the test with its line and reason, but the source is still
// returned with the lines before the bad one.
PatchSource sourceOf(const std::string& text) {
    PatchSource source;
    PatchTextError error;
    EXPECT_TRUE(source.read(text, error)) << error.line << ": " << error.reason;
    return source;
}

// Uneven on purpose: double spaces, a tab, trailing comments and the value 1e1 would all show if a
// line were formatted anew. The tests address its lines by index: 4 is module srv, 8 is module on,
// 10 the blank line and 11 the link.
const char* const handWritten =
    "# a patch written by hand\n"
    "load xserver\n"
    "\n"
    "# the server\n"
    "module srv XServer 40  40 120 360   # aligned\n"
    "  port 8080\n"
    "  # between the entries\n"
    "\tdebug  1\n"
    "module on Integer\n"
    "  value 1e1\n"
    "\n"
    "link on.out srv.readInput  # the switch\n";

}  // namespace

TEST(PatchSourceTest, aTextIsWrittenAgainByteForByte) {
    const std::string texts[] = {
        handWritten,
        "",
        "\n\n",
        "module a Print",
        "module a Print\r\n  value \"x\"\r\n",
        "load x\n# no line break at the end",
        "   \n\t\n# only comments\n",
        "\xEF\xBB\xBFmodule a Print\n",
    };
    for (const std::string& text : texts) {
        const PatchSource source = sourceOf(text);
        EXPECT_EQ(source.text(), text);
        std::vector<PatchLine> lines;
        PatchTextError error;
        ASSERT_TRUE(readPatchText(text, lines, error));
        // The statements must also agree with what readPatchText() finds in the same text, line
        // numbers included, so keeping comments and blank lines must not shift the count.
        const std::vector<PatchLine> statements = source.statements();
        ASSERT_EQ(statements.size(), lines.size()) << text;
        for (size_t n = 0; n < lines.size(); ++n) {
            EXPECT_EQ(statements[n].number, lines[n].number);
            EXPECT_TRUE(statements[n].statement == lines[n].statement);
        }
    }
}

TEST(PatchSourceTest, aTextThatDoesNotReadStopsAtItsLineAndKeepsTheLinesBefore) {
    PatchSource source;
    PatchTextError error;
    // The blank line is kept and counted, which makes the bad line number 3; load z after it is
    // never reached.
    EXPECT_FALSE(source.read("load x\n\nmodul y\nload z\n", error));
    EXPECT_EQ(error.line, 3);
    EXPECT_EQ(error.reason, "unknown statement 'modul'");
    EXPECT_EQ(source.text(), "load x\n\n");
}

TEST(PatchSourceTest, aModuleBlockHoldsItsEntriesAndTheCommentsDirectlyAboveIt) {
    const PatchSource source = sourceOf(handWritten);
    // blockEnd() gives the last line that belongs to the block, not the one after it: 7 is the
    // debug entry, and the comment at 6 between the entries is inside.
    EXPECT_EQ(source.blockEnd(4), 7u);
    EXPECT_EQ(source.commentsAbove(4), 3u);
    EXPECT_EQ(source.blockEnd(8), 9u);
    EXPECT_EQ(source.commentsAbove(8), 8u);
    // The comment that begins the file is the file's.
    EXPECT_EQ(source.commentsAbove(1), 1u);
    // A blank line parts a comment from the statement under it.
    EXPECT_EQ(source.commentsAbove(11), 11u);
}

struct Rewrite {
    const char* what;
    std::function<void(PatchRewrite&)> change;
    const char* text;
};

TEST(PatchSourceTest, aRewriteChangesOnlyTheWordsAndLinesItIsToldOf) {
    const Rewrite rewrites[] = {
        {"nothing", [](PatchRewrite&) {}, handWritten},
        {"a move: only the coordinates that changed",
         [](PatchRewrite& r) {
             // Of the four numbers only the second differs, 40 against 60.5, so just that word is
             // replaced and the two spaces before it stay.
             r.setPlace(4, PatchPlace{40, 60.5, 120, 360});
         },
         "# a patch written by hand\nload xserver\n\n# the server\n"
         "module srv XServer 40  60.5 120 360   # aligned\n"
         "  port 8080\n  # between the entries\n\tdebug  1\nmodule on Integer\n  value 1e1\n\n"
         "link on.out srv.readInput  # the switch\n"},
        {"a place given to a module without one",
         [](PatchRewrite& r) {
             r.setPlace(8, PatchPlace{-5, 2, 80, 40});
         },
         "# a patch written by hand\nload xserver\n\n# the server\n"
         "module srv XServer 40  40 120 360   # aligned\n"
         "  port 8080\n  # between the entries\n\tdebug  1\nmodule on Integer -5 2 80 40\n  value 1e1\n\n"
         "link on.out srv.readInput  # the switch\n"},
        {"a value, its spacing kept", [](PatchRewrite& r) { r.setValue(7, "0"); },
         "# a patch written by hand\nload xserver\n\n# the server\n"
         "module srv XServer 40  40 120 360   # aligned\n"
         "  port 8080\n  # between the entries\n\tdebug  0\nmodule on Integer\n  value 1e1\n\n"
         "link on.out srv.readInput  # the switch\n"},
        {"renames, with a move on the same line",
         [](PatchRewrite& r) {
             r.renameModule(4, "srv", "server");
             r.setPlace(4, PatchPlace{40, 60.5, 120, 360});
             r.renameModule(8, "on", "switch");
             r.setPlace(8, PatchPlace{-5, 2, 80, 40});
             // The link names both modules, so it takes two renames, each changing only the pin
             // whose module part matches the old name.
             r.renameModule(11, "srv", "server");
             r.renameModule(11, "on", "switch");
         },
         "# a patch written by hand\nload xserver\n\n# the server\n"
         "module server XServer 40  60.5 120 360   # aligned\n"
         "  port 8080\n  # between the entries\n\tdebug  1\nmodule switch Integer -5 2 80 40\n  value 1e1\n\n"
         "link switch.out server.readInput  # the switch\n"},
        {"lines removed and added",
         [](PatchRewrite& r) {
             r.remove(11);
             r.insertBefore(10, "  extra 2\n");
             r.insertBefore(12, "link on.out srv.int_0\n");
         },
         "# a patch written by hand\nload xserver\n\n# the server\n"
         "module srv XServer 40  40 120 360   # aligned\n"
         "  port 8080\n  # between the entries\n\tdebug  1\nmodule on Integer\n  value 1e1\n  extra 2\n\n"
         "link on.out srv.int_0\n"},
    };
    const PatchSource source = sourceOf(handWritten);
    for (const Rewrite& rewrite : rewrites) {
        // Each case starts from the unchanged source, so no change carries over into the next.
        PatchRewrite rewritten(source);
        rewrite.change(rewritten);
        EXPECT_EQ(rewritten.text(), rewrite.text) << rewrite.what;
    }
}

TEST(PatchSourceTest, linesAddedKeepTheLineBreaksOfTheText) {
    const struct {
        const char* text;
        const char* rewritten;
    } cases[] = {
        {"module a Print", "module a Print\nmodule b Print\n"},
        {"module a Print\r\n", "module a Print\r\nmodule b Print\r\n"},
        // A last line ending in the first half of a CR LF gets the other.
        {"# a\r\nmodule a Print\r", "# a\r\nmodule a Print\r\nmodule b Print\r\n"},
        {"", "module b Print\n"},
    };
    for (const auto& c : cases) {
        const PatchSource source = sourceOf(c.text);
        PatchRewrite rewrite(source);
        // The added line is given with LF, and the rewrite adapts it: CR LF where the text uses
        // that. A last line without a break is given one first, or the new module would run on in
        // the same line.
        rewrite.insertBefore(source.lines().size(), "module b Print\n");
        EXPECT_EQ(rewrite.text(), c.rewritten) << c.text;
    }
}
