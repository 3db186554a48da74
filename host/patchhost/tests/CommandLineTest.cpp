// The command line: usage errors, plug-in lookup and the class list.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "testing/TempFolder.h"

using namespace std::chrono_literals;

namespace {

struct Usage {
    std::vector<std::string> arguments;
    const char* message;
};

TEST(PatchHostCommandLine, aWrongCommandLineIsRefusedWithItsReasonAndTheUsage) {
    TempFolder folder;
    std::string patch = folder.write("p.patch", "module p Print\n");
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
        {{"run", patch, "--log"}, "patchhost: --log needs a value"},
        {{"run", patch, patch}, "patchhost: more than one patch given"},
    };
    for (const Usage& usage : usages) {
        auto host = startPatchHost(usage.arguments);
        EXPECT_EQ(exitCode(host->waitForExit(patienceTimeout)), 2) << usage.message;
        EXPECT_NE(host->errors().find(usage.message), std::string::npos) << host->errors();
        EXPECT_NE(host->errors().find("usage: patchhost run PATCH"), std::string::npos);
    }
}

TEST(PatchHostCommandLine, classesListsTheBuiltInsAndEveryPluginInTheFolderWithPinsAndSettings) {
    auto host = startPatchHost({"classes"});
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    for (const char* line :
         {"Integer: 0 inputs, 1 outputs", "Print: 3 inputs, 0 outputs", "Real: 0 inputs, 1 outputs",
          "Text: 0 inputs, 1 outputs", "XServer: 32 inputs, 31 outputs", "  input 0 readInput integer",
          "  setting port 80", "JTextTapObj: 3 inputs, 2 outputs", "  output 1 file_is_open integer"})
        EXPECT_NE(host->output().find(std::string(line) + "\n"), std::string::npos) << line;
}

TEST(PatchHostCommandLine, pluginsAreFoundInTheFolderGivenOrByTheirPath) {
    TempFolder folder;
    std::string byName = folder.write("by-name.patch", "load xserver\nmodule srv XServer\n");
    std::string byPath =
        folder.write("by-path.patch", "load " PLUGIN_DIR "/xserver.so\nmodule srv XServer\n");

    auto elsewhere = startPatchHost({"save", byName, "-o", folder.path("out"), "--plugins", folder.root()});
    EXPECT_EQ(exitCode(elsewhere->waitForExit(patienceTimeout)), 1);
    EXPECT_NE(elsewhere->errors().find(byName + ":1: cannot load plug-in 'xserver': " + folder.root() +
                                       "/xserver.so"),
              std::string::npos)
        << elsewhere->errors();
    auto path = startPatchHost({"save", byPath, "-o", folder.path("out"), "--plugins", folder.root()});
    EXPECT_TRUE(exitedCleanly(path->waitForExit(patienceTimeout))) << path->errors();
    EXPECT_NE(folder.read("out").find("load " PLUGIN_DIR "/xserver.so\n"), std::string::npos);
}

}  // namespace
