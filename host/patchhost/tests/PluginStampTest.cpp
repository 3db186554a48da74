// Plug-ins built for another host are refused at load, with what differs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "fundor/JPluginLoad.h"
#include "testing/TempFolder.h"

namespace {

const struct {
    const char* plugin;
    const char* library;
    std::string differs;
} otherBuilds[] = {
    {OTHER_ABI_PLUGIN, "otherabi.so",
     "otherabi.so was built with -D_GLIBCXX_USE_CXX11_ABI=0: remove the flag"},
    {OTHER_SDK_PLUGIN, "othersdk.so",
     "othersdk.so was built for version 1 of the SDK; this host is version 0: rebuild it against this host's "
     "SDK"},
};

TEST(PluginStamps, aPatchThatLoadsAPluginOfAnotherBuildDoesNotStartAndSaysWhatDiffers) {
    TempFolder folder;
    for (const auto& c : otherBuilds) {
        std::string patch =
            folder.write("p.patch", std::string("load ") + c.plugin + "\nmodule o OtherBuild\n");
        auto host = startPatchHost({"save", patch, "-o", folder.path("out")});
        EXPECT_EQ(exitCode(host->waitForExit(patienceTimeout)), 1) << c.plugin;
        EXPECT_NE(host->errors().find(patch + ":1: cannot load plug-in '" + c.plugin + "': " + c.differs),
                  std::string::npos)
            << host->errors();
    }
}

TEST(PluginStamps, classesListsThePluginsThatMatchAndNamesTheOthers) {
    TempFolder folder;
    for (const auto& c : otherBuilds) std::filesystem::copy_file(c.plugin, folder.path(c.library));
    std::filesystem::copy_file(PLUGIN_DIR "/doubler.so", folder.path("doubler.so"));
    auto host = startPatchHost({"classes", "--plugins", folder.root()});
    EXPECT_EQ(exitCode(host->waitForExit(patienceTimeout)), 1);
    EXPECT_NE(host->output().find("Doubler: 1 inputs, 1 outputs"), std::string::npos) << host->output();
    EXPECT_EQ(host->output().find("OtherBuild"), std::string::npos) << host->output();
    for (const auto& c : otherBuilds)
        EXPECT_NE(host->errors().find(c.differs), std::string::npos) << host->errors();
}

TEST(PluginStamps, aTestThatLoadsAPluginAsTheHostDoesIsRefusedItsLibraryTheSameWay) {
    for (const auto& c : otherBuilds) {
        const JPluginLoad load = loadPluginAsHost(c.plugin);
        EXPECT_FALSE(load.loaded) << c.plugin;
        EXPECT_EQ(load.error, c.differs);
    }
}

}  // namespace
