// The command line: usage errors, plug-in lookup and the class list.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "testing/TempFolder.h"

using namespace std::chrono_literals;

namespace {

// The message is looked for anywhere in the error output, so it can be a part of what is printed.
struct Usage {
    std::vector<std::string> arguments;
    const char* message;
};

// Each command line gets a process of its own and must end with status 2, which sets a wrong
// command line apart from a patch that can't be loaded, where the status is 1.
TEST(PatchHostCommandLine, aWrongCommandLineIsRefusedWithItsReasonAndTheUsage) {
    TempFolder folder;
    std::string patch = folder.write("p.patch", "module p Print\n");
    // The patch file is a real one, so a row that names it is refused for its options and not for
    // a missing file. The numbers lie just outside the range: 0 and 0.0005 are below 0.001, and
    // 86401 is one above 86400.
    const Usage usages[] = {
        {{}, "patchhost: no command given"},
        {{"frobnicate"}, "patchhost: unknown command 'frobnicate'"},
        {{"run"}, "patchhost: run needs a patch file"},
        {{"draw", patch}, "patchhost: draw needs -o FILE"},
        {{"save", patch, "--watch", "p"}, "patchhost: save does not take --watch"},
        {{"run", patch, "--bind", "localhost"}, "patchhost: --bind takes a numeric IPv4 or IPv6 address"},
        {{"run", patch, "--client-timeout", "0"},
         "patchhost: --client-timeout takes seconds from 0.001 to 86400, not '0'"},
        // Counted in whole milliseconds, it would close every request unanswered.
        {{"run", patch, "--client-timeout", "0.0005"},
         "patchhost: --client-timeout takes seconds from 0.001 to 86400, not '0.0005'"},
        {{"run", patch, "--request-timeout", "86401"},
         "patchhost: --request-timeout takes seconds from 0.001 to 86400, not '86401'"},
        // Numbers are decimal and whole words, as everywhere.
        {{"run", patch, "--client-timeout", "0x1"},
         "patchhost: --client-timeout takes seconds from 0.001 to 86400, not '0x1'"},
        {{"run", patch, "--client-timeout", " 1"},
         "patchhost: --client-timeout takes seconds from 0.001 to 86400, not ' 1'"},
        {{"run", patch, "--request-timeout", "nan"},
         "patchhost: --request-timeout takes seconds from 0.001 to 86400, not 'nan'"},
        {{"edit", patch, "--canvas", "127.0.0.1:0x50"},
         "patchhost: --canvas takes ADDR:PORT, a numeric address and a port from 0 to 65535, not "
         "'127.0.0.1:0x50'"},
        {{"edit", patch, "--canvas", "127.0.0.1: 80"},
         "patchhost: --canvas takes ADDR:PORT, a numeric address and a port from 0 to 65535, not "
         "'127.0.0.1: 80'"},
        {{"run", patch, "--while-serving", "queue"},
         "patchhost: --while-serving takes refuse or wait, not 'queue'"},
        {{"draw", patch, "-o", "x.svg", "--while-serving", "wait"},
         "patchhost: draw does not take --while-serving"},
        {{"run", patch, "--log"}, "patchhost: --log needs a value"},
        {{"run", patch, patch}, "patchhost: more than one patch given"},
        {{"edit", patch, "--canvas-origin", "board.local"},
         "patchhost: --canvas-origin takes an origin, as https://board.local, not 'board.local'"},
        {{"edit", patch, "--canvas-origin", "https://board.local/"},
         "patchhost: --canvas-origin takes an origin, as https://board.local, not 'https://board.local/'"},
        {{"run", patch, "--canvas-token"}, "patchhost: run does not take --canvas-token"},
    };
    // The message names the row when the status is wrong; the host's own errors are shown when the
    // text is.
    for (const Usage& usage : usages) {
        auto host = startPatchHost(usage.arguments);
        EXPECT_EQ(exitCode(host->waitForExit(patienceTimeout)), 2) << usage.message;
        EXPECT_NE(host->errors().find(usage.message), std::string::npos) << host->errors();
        EXPECT_NE(host->errors().find("usage: patchhost run PATCH"), std::string::npos);
    }
}

TEST(PatchHostCommandLine, classesListsEveryClassWithPinsAndSettings) {
    auto host = startPatchHost({"classes"});
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    // A sample of the list, not all of it, so a new class doesn't break the test. The line's end
    // is part of the search, so "1 outputs" with more after it would not match; the two blanks
    // before a pin or setting are part of it too.
    for (const char* line :
         {"Integer: 0 inputs, 1 outputs", "Print: 3 inputs, 0 outputs", "Real: 0 inputs, 1 outputs",
          "Text: 0 inputs, 1 outputs", "XServer: 32 inputs, 31 outputs", "  input 0 readInput integer",
          "  setting port 80  # an integer from 80 to 10000", "JTextTapObj: 3 inputs, 2 outputs",
          "  output 1 file_is_open integer"})
        EXPECT_NE(host->output().find(std::string(line) + "\n"), std::string::npos) << line;
}

TEST(PatchHostCommandLine, pluginsAreLookedForInEachFolderGivenThenBesideTheProgram) {
    TempFolder folder;
    // The first folder stays empty on purpose: the search has to go on to the second.
    const std::string first = folder.path("first"), second = folder.path("second");
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    // The plug-in gets another file name, mine.so, which is in the second folder alone. "load"
    // goes by the file's name, while the class it registers is still Doubler.
    std::filesystem::copy_file(PLUGIN_DIR "/doubler.so", second + "/mine.so");
    // Needs two places at once: mine is in the second folder, and xserver is in neither, so it
    // must be found beside the program.
    std::string found =
        folder.write("found.patch", "load mine\nload xserver\nmodule d Doubler\nmodule srv XServer\n");
    std::string absent = folder.write("absent.patch", "load absent\n");
    // Loaded by its whole path, so the one --plugins folder given for it, which is empty, doesn't
    // matter.
    std::string byPath =
        folder.write("by-path.patch", "load " PLUGIN_DIR "/xserver.so\nmodule srv XServer\n");

    auto host =
        startPatchHost({"save", found, "-o", folder.path("out"), "--plugins", first, "--plugins", second});
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    host =
        startPatchHost({"save", absent, "-o", folder.path("out"), "--plugins", first, "--plugins", second});
    EXPECT_EQ(exitCode(host->waitForExit(patienceTimeout)), 1);
    // The folders are named in the order given, and the comma after the second shows that one more
    // place was looked in after them. The error begins with the patch file and the number of its
    // line, here 1.
    EXPECT_NE(host->errors().find(absent + ":1: cannot load plug-in 'absent': no absent.so in " + first +
                                  ", " + second + ", "),
              std::string::npos)
        << host->errors();
    host = startPatchHost({"save", byPath, "-o", folder.path("out"), "--plugins", first});
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    // The save keeps the path as the patch wrote it, so the saved patch loads the same file again.
    EXPECT_NE(folder.read("out").find("load " PLUGIN_DIR "/xserver.so\n"), std::string::npos);
    // A folder that is not there is named; the others are looked in all the same.
    const std::string misspelt = folder.path("secnod");
    // The patch that needs both places is used again, so a clean exit shows that the missing
    // folder stopped neither the second folder nor the place beside the program from being
    // searched.
    host =
        startPatchHost({"save", found, "-o", folder.path("out"), "--plugins", misspelt, "--plugins", second});
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    EXPECT_NE(host->errors().find("patchhost: --plugins " + misspelt + ": no such folder\n"),
              std::string::npos)
        << host->errors();
}

TEST(PatchHostCommandLine, aPluginThatRegistersNothingOrATakenClassIsNamed) {
    TempFolder folder;
    // A copy under another name registers the same class, Doubler, a second time. The folder holds
    // only again.so, so doubler itself comes from beside the program.
    std::filesystem::copy_file(PLUGIN_DIR "/doubler.so", folder.path("again.so"));
    // The two differ in weight: a plug-in without a class ends the save with status 1, while a
    // class already taken is only reported and the first one stays, with status 0.
    const struct {
        const char* patch;
        int status;
        std::string message;
    } cases[] = {
        {"load " NO_MODULE_PLUGIN "\n", 1,
         "1: cannot load plug-in '" NO_MODULE_PLUGIN "': nomodule.so registered no module class"},
        {"load doubler\nload again\n", 0,
         "2: again.so: the class 'Doubler' is already registered; this one is ignored"},
    };
    for (const auto& c : cases) {
        std::string patch = folder.write("p.patch", c.patch);
        auto host = startPatchHost({"save", patch, "-o", folder.path("out"), "--plugins", folder.root()});
        EXPECT_EQ(exitCode(host->waitForExit(patienceTimeout)), c.status) << c.patch;
        // The message starts with the line number, so with the path before it the second case
        // reads "p.patch:2: again.so: ...", which blames the later load and not the first.
        EXPECT_NE(host->errors().find(patch + ":" + c.message), std::string::npos) << host->errors();
    }
}

TEST(PatchHostCommandLine, versionNamesTheProgramAndItsVersion) {
    auto host = startPatchHost({"--version"});
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout)));
    // Compared whole, so nothing else may go to the output. The version is a macro set when the
    // test is built and must be the one that the program was built with.
    EXPECT_EQ(host->output(), "patchhost " PATCHHOST_VERSION "\n");
}

}  // namespace
