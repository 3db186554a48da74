// make install: the program, the plug-ins and the canvas's page, laid out
// so that the installed program finds them wherever the folder is; and the
// SDK, against which a plug-in builds from a folder of its own.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"
#include "testing/TempFolder.h"

namespace {

// What make install PREFIX=folder installs.
class AnInstall : public testing::Test {
protected:
    void SetUp() override {
        ChildProcess install(CMAKE_COMMAND, {"--install", BINARY_DIR, "--prefix", folder.root()});
        ASSERT_TRUE(exitedCleanly(install.waitForExit(patienceTimeout))) << install.errors();
    }

    bool installed(const std::string& path) const { return std::filesystem::exists(folder.path(path)); }

    TempFolder folder;
};

TEST_F(AnInstall, findsEveryPluginOfTheProductButNoExample) {
    // Run from elsewhere, through the link in bin/.
    ChildProcess classes(folder.path("bin/patchhost"), {"classes"}, folder.root());
    ASSERT_TRUE(exitedCleanly(classes.waitForExit(patienceTimeout))) << classes.errors();
    for (const char* line : {"XServer: 32 inputs", "JTextTapObj: 3 inputs"})
        EXPECT_NE(classes.output().find(line), std::string::npos) << line << "\n" << classes.output();
    EXPECT_EQ(classes.output().find("Doubler"), std::string::npos) << classes.output();
}

TEST_F(AnInstall, holdsThePluginHeadersAndThePackageButNotTheHostSide) {
    for (const char* path :
         {"include/patchhost/patchhost/plugin.h", "include/patchhost/patchhost/testing.h",
          "include/patchhost/tarnel/JModuleObj.h", "include/patchhost/pictel/JGraphics.h",
          "include/patchhost/fundor/JString.h", "lib/cmake/patchhost/patchhostConfig.cmake",
          "lib/cmake/patchhost/patchhostConfigVersion.cmake"})
        EXPECT_TRUE(installed(path)) << path;
    EXPECT_FALSE(installed("include/patchhost/hostside"));
    EXPECT_FALSE(installed("include/patchhost/tarnel/tests"));
    // The host's own headers stay out of the plug-in API.
    for (const char* path :
         {"fundor/KeptListeners.h", "fundor/IdleConnections.h", "fundor/JLineQueue.h", "fundor/JPatchLock.h",
          "fundor/PatchText.h", "fundor/JPlugin.h", "tarnel/JHostModules.h"})
        EXPECT_FALSE(installed(std::string("include/patchhost/") + path)) << path;
}

// Configures and builds the plug-in's folder into build, then runs its tests.
// Under a sanitizer the plug-in's test program is built with it as well: the
// host libraries it links need the sanitizer's runtime first.
void buildAndTest(const std::string& source, const std::string& build,
                  const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments = {"-S", source, "-B", build};
    arguments.insert(arguments.end(), more.begin(), more.end());
    const std::string sanitize = HOST_SANITIZE;
    if (!sanitize.empty())
        for (const char* flags :
             {"-DCMAKE_CXX_FLAGS=", "-DCMAKE_EXE_LINKER_FLAGS=", "-DCMAKE_MODULE_LINKER_FLAGS="})
            arguments.push_back(flags + ("-fsanitize=" + sanitize));
    ChildProcess configure(CMAKE_COMMAND, arguments);
    ASSERT_TRUE(exitedCleanly(configure.waitForExit(patienceTimeout))) << configure.errors();
    ChildProcess compile(CMAKE_COMMAND, {"--build", build});
    ASSERT_TRUE(exitedCleanly(compile.waitForExit(patienceTimeout))) << compile.output() << compile.errors();
    ChildProcess test(CTEST_COMMAND, {"--test-dir", build, "--output-on-failure"});
    ASSERT_TRUE(exitedCleanly(test.waitForExit(patienceTimeout))) << test.output() << test.errors();
    EXPECT_NE(test.output().find("100% tests passed"), std::string::npos) << test.output();
}

TEST_F(AnInstall, buildsTheExamplePluginInstalledBesideTheSdkThatPassesItsTestAndRunsInAPatch) {
    const std::string build = folder.path("doubler-build");
    buildAndTest(folder.path("share/patchhost/examples/doubler"), build,
                 {"-DCMAKE_PREFIX_PATH=" + folder.root()});
    ASSERT_FALSE(HasFatalFailure());

    // The patch loads doubler, which only the folder given has.
    ChildProcess run(folder.path("bin/patchhost"),
                     {"run", SOURCE_DIR "/examples/doubler/doubler.patch", "--console", "--plugins", build},
                     folder.root());
    run.writeInput("send double.in 5\nget double.out\nquit\n");
    EXPECT_TRUE(exitedCleanly(run.waitForExit(patienceTimeout))) << run.errors();
    EXPECT_EQ(run.output(), "twice.int 42\ntwice.int 10\ndouble.out 10\n") << run.errors();
}

TEST_F(AnInstall, newPluginWritesAFolderThatBuildsPassesItsTestAndLoadsFirstTime) {
    ChildProcess scaffold(folder.path("bin/patchhost"), {"new-plugin", "scaled", "plugins/scaled"},
                          folder.root());
    ASSERT_TRUE(exitedCleanly(scaffold.waitForExit(patienceTimeout))) << scaffold.errors();
    for (const char* file : {"CMakeLists.txt", "Scaled.cpp", "ScaledTest.cpp"})
        EXPECT_TRUE(installed(std::string("plugins/scaled/") + file)) << file;
    // The CMake file finds the SDK it came with: no prefix to give.
    const std::string build = folder.path("plugins/scaled/build");
    buildAndTest(folder.path("plugins/scaled"), build);
    ASSERT_FALSE(HasFatalFailure());

    std::string patch =
        folder.write("scaled.patch", "load scaled\nmodule m Scaled\nmodule p Print\nlink m.out p.int\n");
    ChildProcess run(folder.path("bin/patchhost"), {"run", patch, "--console", "--plugins", build},
                     folder.root());
    run.writeInput("send m.in 5\nprops m\nquit\n");
    EXPECT_TRUE(exitedCleanly(run.waitForExit(patienceTimeout))) << run.errors();
    EXPECT_NE(run.output().find("p.int 10\n"), std::string::npos) << run.output() << run.errors();
    EXPECT_NE(run.output().find("factor 2  # -1000 to 1000\n"), std::string::npos) << run.output();

    // A second scaffold never writes over the first.
    ChildProcess again(folder.path("bin/patchhost"), {"new-plugin", "scaled", "plugins/scaled"},
                       folder.root());
    EXPECT_EQ(exitCode(again.waitForExit(patienceTimeout)), 1);
    EXPECT_NE(again.errors().find("is not empty"), std::string::npos) << again.errors();
}

TEST_F(AnInstall, servesTheCanvasPageFromItsOwnFolder) {
    std::string patch = folder.write("one.patch", "module on Integer 40 20 80 40\n");
    ChildProcess edit(folder.path("bin/patchhost"), {"edit", patch, "--canvas", "127.0.0.1:0"},
                      folder.root());
    const std::string mark = "canvas: http://127.0.0.1:";
    ASSERT_TRUE(edit.waitForErrorText(mark, patienceTimeout)) << edit.errors();
    int port = std::atoi(edit.errors().c_str() + edit.errors().find(mark) + mark.size());
    for (const char* path : {"/", "/main.js", "/scene.js", "/canvas.css"}) {
        std::optional<std::string> reply = ::exchange(
            port, std::string("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        ASSERT_TRUE(reply) << path;
        EXPECT_EQ(reply->substr(0, 12), "HTTP/1.1 200") << path << "\n" << reply->substr(0, 200);
    }
    edit.signal(SIGINT);
    EXPECT_TRUE(exitedCleanly(edit.waitForExit(patienceTimeout))) << edit.errors();
}

}  // namespace
