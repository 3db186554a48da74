// make install: the program, the plug-ins and the canvas's page, laid out
// so that the installed program finds them wherever the folder is; and the
// SDK, against which a plug-in builds from a folder of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "TestSupport.h"
#include "testing/TempFolder.h"

namespace {

// A build of a plug-in compiles a test program against GoogleTest, under a
// sanitizer too: on a small, busy machine that takes far longer than a
// program needs to answer.
constexpr std::chrono::minutes buildTimeout{5};

// What make install PREFIX=folder installs.
class AnInstall : public testing::Test {
protected:
    void SetUp() override {
        ChildProcess install(CMAKE_COMMAND, {"--install", BINARY_DIR, "--prefix", folder.root()});
        ASSERT_TRUE(exitedCleanly(install.waitForExit(buildTimeout))) << install.errors();
    }

    bool installed(const std::string& path) const { return std::filesystem::exists(folder.path(path)); }

    TempFolder folder;
};

TEST_F(AnInstall, findsEveryPluginOfTheProductButNoExample) {
    // Run from elsewhere, through the link in bin/.
    ChildProcess classes(folder.path("bin/patchhost"), {"classes"}, folder.root());
    ASSERT_TRUE(exitedCleanly(classes.waitForExit(patienceTimeout))) << classes.errors();
    // The program is given no plug-in folder and runs outside the source tree, so it has to find
    // these classes from its own place.
    for (const char* line : {"XServer: 32 inputs", "JTextTapObj: 3 inputs"})
        EXPECT_NE(classes.output().find(line), std::string::npos) << line << "\n" << classes.output();
    // In the build tree the example is listed beside the others, so its absence here shows that
    // the install leaves it out.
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
          "fundor/PatchText.h", "fundor/JPlugin.h", "tarnel/JHostModules.h", "fundor/JSocketSettings.h",
          "fundor/JListenerObserver.h", "fundor/JClassRegistry.h", "pictel/JDebugSink.h"})
        EXPECT_FALSE(installed(std::string("include/patchhost/") + path)) << path;
    // What a plug-in links against, beside the host's own libraries.
    for (const char* library : {"fundor", "pictel", "tarnel"})
        EXPECT_TRUE(installed(std::string("lib/patchhost/sdk/lib") + library + ".so")) << library;
}

TEST_F(AnInstall, namesInItsHeadersOnlyHeadersThatItHolds) {
    const std::regex named(R"(\b(fundor|pictel|tarnel|patchhost|hostside|basis)/[A-Za-z]+\.h\b)");
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(folder.path("include/patchhost"))) {
        if (!entry.is_regular_file()) continue;
        std::ifstream header(entry.path());
        const std::string text((std::istreambuf_iterator<char>(header)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator name(text.begin(), text.end(), named), end; name != end; ++name)
            EXPECT_TRUE(installed("include/patchhost/" + name->str()))
                << entry.path() << " names " << name->str();
    }
}

// Configures the plug-in's folder into build. Under a sanitizer the
// plug-in's test program is built with it as well: the host libraries it
// links need the sanitizer's runtime first.
void configure(const std::string& source, const std::string& build,
               const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments = {"-S", source, "-B", build};
    arguments.insert(arguments.end(), more.begin(), more.end());
    const std::string sanitize = HOST_SANITIZE;
    if (!sanitize.empty())
        for (const char* flags :
             {"-DCMAKE_CXX_FLAGS=", "-DCMAKE_EXE_LINKER_FLAGS=", "-DCMAKE_MODULE_LINKER_FLAGS="})
            arguments.push_back(flags + ("-fsanitize=" + sanitize));
    ChildProcess configure(CMAKE_COMMAND, arguments);
    ASSERT_TRUE(exitedCleanly(configure.waitForExit(buildTimeout))) << configure.errors();
}

// Configures and builds the plug-in's folder into build, then runs its tests.
void buildAndTest(const std::string& source, const std::string& build,
                  const std::vector<std::string>& more = {}) {
    configure(source, build, more);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ChildProcess compile(CMAKE_COMMAND, {"--build", build});
    ASSERT_TRUE(exitedCleanly(compile.waitForExit(buildTimeout))) << compile.output() << compile.errors();
    ChildProcess test(CTEST_COMMAND, {"--test-dir", build, "--output-on-failure"});
    ASSERT_TRUE(exitedCleanly(test.waitForExit(buildTimeout))) << test.output() << test.errors();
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

// A plug-in that calls what the plug-in API does not hold, declaring it
// itself: the host's own functions, which the host's libraries hold but the
// SDK's do not export, and a function nobody defines.
const struct {
    const char* declaration;
    const char* call;
    // What the linker names, or empty for a call of the API that builds.
    const char* undefined;
} outsideTheApi[] = {
    {"", "JComponent::debug(\"fine\")", ""},
    {"struct JSocketSettings; JSocketSettings& socketSettings();", "(void)&socketSettings()",
     "socketSettings()"},
    {"struct JListenerResult; void setListenerObserver(std::function<void(const JListenerResult&)>);",
     "setListenerObserver(nullptr)", "setListenerObserver("},
    {"void setDebugSink(std::function<void(const std::string&)>);", "setDebugSink(nullptr)", "setDebugSink("},
    {"char* registerModuleClass(const char*, char* (*)());", "registerModuleClass(\"Mine\", nullptr)",
     "registerModuleClass("},
    {"std::string classRefusal(const std::string&);", "classRefusal(\"Mine\")", "classRefusal("},
    {"void saveContent(JObject&, JOutputStream&);", "saveContent(object, out)", "saveContent("},
    {"void loadContent(JObject&, JDictionary&);", "loadContent(object, in)", "loadContent("},
    {"int neverDefined();", "neverDefined()", "neverDefined()"},
};

TEST_F(AnInstall, aPluginThatCallsWhatTheApiDoesNotHoldFailsToBuildNamingIt) {
    std::filesystem::create_directories(folder.path("outside"));
    std::string targets;
    for (size_t n = 0; n < std::size(outsideTheApi); ++n) {
        folder.write(
            "outside/call" + std::to_string(n) + ".cpp",
            std::string("#include <functional>\n#include <string>\n#include \"patchhost/plugin.h\"\n") +
                outsideTheApi[n].declaration +
                "\nvoid call(JObject& object, JOutputStream& out, "
                "JDictionary& in) { (void)object; (void)out; (void)in; " +
                outsideTheApi[n].call + "; }\n");
        targets += "add_host_plugin(call" + std::to_string(n) + " call" + std::to_string(n) + ".cpp)\n";
    }
    folder.write("outside/CMakeLists.txt",
                 "cmake_minimum_required(VERSION 3.20)\nproject(outside CXX)\n"
                 "find_package(patchhost REQUIRED)\n" +
                     targets);
    const std::string build = folder.path("outside/build");
    configure(folder.path("outside"), build, {"-DCMAKE_PREFIX_PATH=" + folder.root()});
    ASSERT_FALSE(HasFatalFailure());
    for (size_t n = 0; n < std::size(outsideTheApi); ++n) {
        const auto& c = outsideTheApi[n];
        ChildProcess compile(CMAKE_COMMAND, {"--build", build, "--target", "call" + std::to_string(n)});
        const int status = exitCode(compile.waitForExit(buildTimeout));
        const std::string said = compile.output() + compile.errors();
        if (*c.undefined == '\0') {
            EXPECT_EQ(status, 0) << c.call << "\n" << said;
            continue;
        }
        EXPECT_NE(status, 0) << c.call;
        EXPECT_NE(said.find(std::string("undefined reference to `") + c.undefined), std::string::npos)
            << c.call << "\n"
            << said;
    }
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

// Plug-ins of one's own, each started with new-plugin, its module and its
// test then written as a new author writes them (host/patchhost/tests/authored),
// then built, tested and run in a patch: its console's statements, and the
// line of stdout that shows it ran.
const struct {
    const char* name;
    const char* className;
    const char* patch;
    const char* statements;
    const char* shows;
} authoredPlugins[] = {
    {"smoother", "Smoother", "module s Smoother\n  factor 0.25\nmodule p Print\nlink s.out p.real\n",
     "send s.in 8\nsend s.in 8\n", "p.real 3.5"},
    {"counter", "Counter",
     "module c Counter\n  skipZero 1\n  format 2\nmodule p Print\nlink c.text p.string\n",
     "send c.in 0\nsend c.in 5\nsend c.in 0\nsend c.in 7\n", "p.string \"00000010\""},
    {"ticker", "Ticker",
     "module t Ticker\n  period 5\nmodule on Integer\n  value 1\nmodule p Print\nlink on.out t.run\nlink "
     "t.tick "
     "p.int\n",
     "", "p.int 3"},
};

TEST_F(AnInstall, pluginsWrittenFromTheScaffoldBuildPassTheirTestsAndRunInAPatch) {
    for (const auto& c : authoredPlugins) {
        const std::string source = std::string("plugins/") + c.name;
        ChildProcess scaffold(folder.path("bin/patchhost"), {"new-plugin", c.name, source}, folder.root());
        ASSERT_TRUE(exitedCleanly(scaffold.waitForExit(patienceTimeout))) << scaffold.errors();
        for (const char* ending : {".cpp", "Test.cpp"}) {
            const std::string file = c.className + std::string(ending);
            std::filesystem::copy_file(SOURCE_DIR "/host/patchhost/tests/authored/" + file,
                                       folder.path(source + "/" + file),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        const std::string build = folder.path(source + "/build");
        buildAndTest(folder.path(source), build);
        ASSERT_FALSE(HasFatalFailure()) << c.name;

        std::string patch =
            folder.write(std::string(c.name) + ".patch", std::string("load ") + c.name + "\n" + c.patch);
        ChildProcess run(folder.path("bin/patchhost"), {"run", patch, "--console", "--plugins", build},
                         folder.root());
        run.writeInput(c.statements);
        EXPECT_TRUE(run.waitForLine(c.shows, patienceTimeout)) << c.name << "\n"
                                                               << run.output() << run.errors();
        run.writeInput("quit\n");
        EXPECT_TRUE(exitedCleanly(run.waitForExit(patienceTimeout))) << c.name << "\n" << run.errors();
    }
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
