// patchhost new-plugin: what it writes, and what it refuses.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "testing/TempFolder.h"

namespace {

// The command runs twice in one temporary folder: first with a name alone, so the files land in a
// new folder called edge, then with a folder given as well.
TEST(NewPlugin, writesTheThreeFilesNamedForItsClassIntoTheFolderGivenOrOneOfItsName) {
    TempFolder folder;
    auto host = startPatchHost({"new-plugin", "edge"}, folder.root());
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    std::string cmake = folder.read("edge/CMakeLists.txt");
    // The word as typed names the folder and the build targets, while the class and its source
    // files take a capital: edge gives Edge and Edge.cpp.
    EXPECT_NE(cmake.find("add_host_plugin(edge Edge.cpp)"), std::string::npos) << cmake;
    EXPECT_NE(cmake.find("add_host_plugin_test(edge_test EdgeTest.cpp PLUGIN edge)"), std::string::npos);
    EXPECT_NE(folder.read("edge/Edge.cpp").find("REGISTER_MODULE(Edge);"), std::string::npos);
    EXPECT_NE(folder.read("edge/EdgeTest.cpp").find("patch.add(\"m\", \"Edge\", error)"), std::string::npos);
    // The tree's program has no SDK beside it: the build needs its prefix.
    EXPECT_NE(host->output().find("-DCMAKE_PREFIX_PATH=PREFIX"), std::string::npos) << host->output();

    // Neither elsewhere nor deeper exists yet, so the command has to make both levels itself.
    host = startPatchHost({"new-plugin", "edge", "elsewhere/deeper"}, folder.root());
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    EXPECT_TRUE(std::filesystem::exists(folder.path("elsewhere/deeper/Edge.cpp")));
}

TEST(NewPlugin, refusesANameThatIsNoIdentifierTheHostsOwnAFolderInUseAndAWrongNumberOfWords) {
    TempFolder folder;
    std::filesystem::create_directories(folder.path("used"));
    folder.write("used/notes.txt", "mine\n");
    // Status 1 is for a name or folder that is refused, 2 for a wrong number of words. The message
    // need only be part of stderr. The name is compared with the host's classes after it gets its
    // capital: print is refused as Print.
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    } cases[] = {
        {{"new-plugin", "9lives"}, 1, "new-plugin: '9lives' is not a name for a plug-in"},
        {{"new-plugin", "my-plugin"}, 1, "new-plugin: 'my-plugin' is not a name for a plug-in"},
        {{"new-plugin", "JAddObj"}, 1,
         "new-plugin: the class 'JAddObj' is the host's own; a plug-in's class needs a name of its own"},
        {{"new-plugin", "JModuleThread"}, 1, "new-plugin: the class 'JModuleThread' is the host's own"},
        {{"new-plugin", "print"}, 1, "new-plugin: the class 'Print' is the host's own"},
        {{"new-plugin", "Integer"}, 1, "new-plugin: the class 'Integer' is the host's own"},
        {{"new-plugin", "edge", "used"}, 1, "new-plugin: used is not empty"},
        {{"new-plugin"}, 2, "new-plugin takes NAME and, if you like, DIR"},
        {{"new-plugin", "a", "b", "c"}, 2, "new-plugin takes NAME and, if you like, DIR"},
    };
    // Every case starts a host of its own in the same folder, so whatever a refused one left
    // behind is still there for the checks after the loop.
    for (const auto& c : cases) {
        auto host = startPatchHost(c.arguments, folder.root());
        EXPECT_EQ(exitCode(host->waitForExit(patienceTimeout)), c.status) << c.message;
        EXPECT_NE(host->errors().find(c.message), std::string::npos) << host->errors();
    }
    EXPECT_EQ(folder.read("used/notes.txt"), "mine\n");
    // With no folder given, these words would themselves have named the new folders.
    for (const char* refused : {"JAddObj", "print"})
        EXPECT_FALSE(std::filesystem::exists(folder.path(refused))) << refused;
}

}  // namespace
