// `patchhost run --console`: statements typed while the patch runs.
#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"
#include "testing/TempFolder.h"

using namespace std::chrono_literals;

namespace {

// No link joins these modules, so what p prints in the tests below comes from values typed at the
// console. The tests need r to start at 2.5.
const char* const consolePatch =
    "load xserver\n"
    "module srv XServer\n"
    "module r Real\n"
    "  value 2.5\n"
    "module p Print\n";

// The same value is followed through the ways it can become text: Print's line, the watch, get and
// the saved file. A whole number keeps its ".0", which tells a real from an integer.
TEST(PatchHostConsole, aRealIsPrintedGotWatchedAndSavedInItsShortestText) {
    TempFolder folder;
    std::string patch =
        folder.write("reals.patch", "module r Real\n  value 10\nmodule p Print\nlink r.out p.real\n");
    auto host = startPatchHost({"run", patch, "--console", "--watch", "r"});
    EXPECT_TRUE(host->waitForLine("p.real 10.0", patienceTimeout)) << host->output();
    const std::string saved = folder.path("saved.patch");
    // The first get must come before prop, since it is to show the starting 10.0, and the second
    // after it. The two sends go straight to p.real and leave r alone.
    host->writeInput("get r.out\nprop r value 1e6\nget r.out\nsend p.real 0.1\nsend p.real 1e21\nsave " +
                     saved + "\nquit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    // The value sent at the start is watched, and got.
    const ChildProcess::Lines lines = host->outputLines();
    // The lines are counted, because waiting for "r.out 10.0" would be satisfied by the watch or
    // the get alone. The host has exited by now, so the count can no longer grow.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "r.out 10.0"), 2) << host->output();
    // 1e6 is written out in full as 1000000.0, while 1e21 keeps an exponent and gains its plus
    // sign.
    for (const char* line : {"r.out 1000000.0", "p.real 0.1", "p.real 1e+21"})
        EXPECT_TRUE(host->waitForLine(line, patienceTimeout)) << line << "\n" << host->output();
    // The setting changed by prop is saved in the printed form, 1000000.0 and not the typed 1e6.
    // The values sent to p.real leave no trace in the file, since a send is not a setting.
    EXPECT_EQ(folder.read("saved.patch"),
              "module r Real\n  value 1000000.0\nmodule p Print\nlink r.out p.real\n");
}

// The steps build on one another in a single host: the settings changed first, and the module and
// link typed later, are looked for in the saved file at the end.
TEST(PatchHostConsole, statementsSendGetChangeWatchAndBuildThePatchWhileItRuns) {
    TempFolder folder;
    std::string patch = folder.write("console.patch", consolePatch);
    auto host = startPatchHost({"run", patch, "--console"});

    host->writeInput("send p.int 7\n");
    EXPECT_TRUE(host->waitForLine("p.int 7", patienceTimeout));
    host->writeInput("send p.string \"two words\"\n");
    EXPECT_TRUE(host->waitForLine("p.string \"two words\"", patienceTimeout));
    host->writeInput("get r.out\n");
    EXPECT_TRUE(host->waitForLine("r.out 2.5", patienceTimeout));
    // The get is written together with the prop, so the test also relies on a change being in
    // force by the time the next statement runs.
    host->writeInput("prop r value 3.25\nget r.out\n");
    EXPECT_TRUE(host->waitForLine("r.out 3.25", patienceTimeout));

    // The yes/no setting is given as a word but listed as its number, so "debug yes" comes back as
    // "debug 1", here and in the saved file.
    host->writeInput("prop srv port 8081\nprop srv debug yes\nprops srv\n");
    EXPECT_TRUE(host->waitForLine("port 8081  # 80 to 10000", patienceTimeout)) << host->output();
    EXPECT_TRUE(host->waitForLine("debug 1  # 0 no, 1 yes", patienceTimeout)) << host->output();

    // Patch statements, then a watch on the module they feed.
    host->writeInput("module q Print 300 20 80 60\nlink srv.int_0 q.int\nwatch srv\nsend srv.int_0 4\n");
    EXPECT_TRUE(host->waitForLine("srv.int_0 4", patienceTimeout)) << host->output() << host->errors();
    // The watch above shows the value leaving srv; this line shows that the link typed at the
    // console carried it on to q.
    EXPECT_TRUE(host->waitForLine("q.int 4", patienceTimeout));
    // int_0 names an input and an output of an XServer; get says which it read.
    host->writeInput("get srv.int_0\n");
    EXPECT_TRUE(host->waitForLine("srv.int_0 4  # output 0, not input 2", patienceTimeout)) << host->output();

    std::string saved = folder.path("saved.patch");
    std::string drawn = folder.path("drawn.svg");
    host->writeInput("save " + saved + "\ndraw " + drawn + "\nquit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    std::string text = folder.read("saved.patch");
    // These lines come from statements typed during the run, and the patch file held none of them.
    // The two leading spaces mark a setting of the module above it.
    for (const char* line : {"  port 8081\n", "  debug 1\n", "  value 3.25\n",
                             "module q Print 300 20 80 60\n", "link srv.int_0 q.int\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " missing in\n" << text;
    // The drawing gives a module's group the module's name as its id, so finding q there shows
    // that a module added at the console is drawn too.
    EXPECT_NE(folder.read("drawn.svg").find("<g id=\"q\">"), std::string::npos);
}

TEST(PatchHostConsole, helpListsEveryStatement) {
    TempFolder folder;
    std::string patch = folder.write("console.patch", consolePatch);
    auto host = startPatchHost({"run", patch, "--console"});
    host->writeInput("help\nquit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    // The newline put in front lets the first line of the output match as well, since the search
    // below wants one before each usage.
    std::string lines = "\n" + host->output();
    // The newline before and the space after hold the usage to the start of a line and to its full
    // length: a longer word that merely begins with "help" would not match.
    for (const char* usage : {"send MODULE.INPUT VALUE", "get MODULE.OUTPUT", "props MODULE",
                              "prop MODULE NAME VALUE", "watch NAME", "save FILE, draw FILE", "help", "quit",
                              "load, module (with indented settings), link:"})
        EXPECT_NE(lines.find("\n" + std::string(usage) + " "), std::string::npos) << usage << lines;
}

TEST(PatchHostConsole, aWrongStatementIsReportedWithItsLineAndTheConsoleGoesOn) {
    TempFolder folder;
    std::string patch = folder.write("console.patch", consolePatch);
    auto host = startPatchHost({"run", patch, "--console"});

    struct Case {
        const char* statement;
        const char* message;
    };
    const Case cases[] = {
        {"send p.int abc", "console:1: p.int takes an integer, not 'abc'"},
        {"send p.nothing 1", "console:2: module 'p' has no input 'nothing'"},
        {"prop srv port 20000",
         "console:3: port takes an integer from 80 to 10000, not '20000': that is the property sheet's "
         "range, "
         "a patch file's `port 20000` is taken as written; a port change takes effect at the next start"},
        {"prop srv colour 1", "console:4: module 'srv' has no property 'colour'"},
        {"get nobody.out", "console:5: no module named 'nobody'"},
        {"frobnicate", "console:6: unknown statement 'frobnicate'"},
        {"send p.string \"open", "console:7: unterminated text"},
        // After a rebuild, say: the new library is read at the next start.
        {"load xserver",
         "console:8: xserver.so is loaded already: the library loaded first stays until the host "
         "restarts"},
    };
    // Waiting for the report before typing the next statement shows that the console answers a
    // mistake while it goes on running, and not just when it quits.
    for (const Case& c : cases) {
        host->writeInput(std::string(c.statement) + "\n");
        EXPECT_TRUE(host->waitForErrorText(c.message, patienceTimeout)) << c.statement << "\n"
                                                                        << host->errors();
    }
    // After eight refused statements a good one still reaches p, and the host still exits cleanly:
    // mistakes typed at the console do not turn into a failing exit code.
    host->writeInput("send p.int 1\nquit\n");
    EXPECT_TRUE(host->waitForLine("p.int 1", patienceTimeout));
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout)));
}

TEST(PatchHostConsole, aNumberIsDecimalWithOneSignAndTheInfinitiesAndNanGoThroughAsReals) {
    TempFolder folder;
    std::string patch = folder.write("numbers.patch", consolePatch);
    auto host = startPatchHost({"run", patch, "--console"});
    // A statement and the line it prints, or the end of its error.
    const struct {
        const char* statement;
        const char* printed;
        const char* refused;
    } cases[] = {
        {"send p.int +5", "p.int 5", nullptr},
        {"send p.int -5", "p.int -5", nullptr},
        {"send p.real +2.5", "p.real 2.5", nullptr},
        {"send p.real inf", "p.real inf", nullptr},
        {"send p.real -1e400", "p.real -inf", nullptr},
        {"send p.real nan", "p.real nan", nullptr},
        {"send p.int 0x10", nullptr, ": p.int takes an integer, not '0x10'"},
        {"send p.real 0x10", nullptr, ": p.real takes a real, not '0x10'"},
        {"send p.int +-5", nullptr, ": p.int takes an integer, not '+-5'"},
        {"prop r value nan\nget r.out", "r.out nan", nullptr},
        {"prop r value -inf\nget r.out", "r.out -inf", nullptr},
        {"move r 0x10 0", nullptr, ": move takes MODULE X Y"},
    };
    // The expected texts all differ, so a wait cannot be met by what an earlier case printed. For
    // example -1e400 is too large for a double and becomes -inf, which is printed on p.real, while
    // the later "prop r value -inf" shows on r.out.
    for (const auto& c : cases) {
        host->writeInput(std::string(c.statement) + "\n");
        if (c.printed)
            EXPECT_TRUE(host->waitForLine(c.printed, patienceTimeout)) << c.statement << "\n"
                                                                       << host->errors();
        else
            EXPECT_TRUE(host->waitForErrorText(c.refused, patienceTimeout)) << c.statement << "\n"
                                                                            << host->errors();
    }
    host->writeInput("quit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout)));
}

}  // namespace
