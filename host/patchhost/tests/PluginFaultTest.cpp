// A plug-in that throws, crashes or lacks a clone() is named with its
// module, its class and the call, and what throws costs only that call.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>

#include "TestSupport.h"
#include "testing/LoopbackClient.h"
#include "testing/TempFolder.h"

namespace {

// What the patch reading says of the modules that throw while they are made
// or given their settings, after "FILE:"; the rest of the patch runs.
const char* const throwingPatch = "load " THROWER_PLUGIN
                                  "\n"
                                  "module p Print\n"
                                  "module copy ThrowsInClone\n"
                                  "  level 3\n"
                                  "module read ThrowsInReadContent\n"
                                  "  level 3\n"
                                  "module prop ThrowsInUpdateProperty\n"
                                  "module eng ThrowsInEngine\n"
                                  "module acc ThrowsInAccess\n"
                                  "module face ThrowsInDraw\n"
                                  "module stop ThrowsInClose\n"
                                  "module serve ThrowsInRun\n"
                                  "link copy.out p.int\n"
                                  "link acc.out p.int\n";

const char* const readingLines[] = {
    "1: thrower.so: ThrowsInConstruction threw in construction: no prototype today; the class is left out\n",
    "3: copy (ThrowsInClone) threw in clone: out of copies; the module is left out\n",
    "5: read (ThrowsInReadContent) threw in readContent: the level is unreadable; the module is left out\n",
    "13: the link is left out: module 'copy' was left out\n",
};

// ThreadSanitizer holds back a signal raised inside a handler until the
// handler returns, so there the report ends with the status a shell gives
// for the signal (128 + its number) instead of the signal itself.
#if defined(__SANITIZE_THREAD__)
constexpr bool signalsHeldInHandlers = true;
#else
constexpr bool signalsHeldInHandlers = false;
#endif

// An empty status, from a host that did not end in time, counts as not killed. With signals held,
// SIGSEGV (11 on Linux) is also accepted as exit status 139; a death by the signal itself passes
// in both builds.
bool killedBy(const std::optional<int>& status, int signal) {
    if (signalsHeldInHandlers && status && WIFEXITED(*status)) return WEXITSTATUS(*status) == 128 + signal;
    return status && WIFSIGNALED(*status) && WTERMSIG(*status) == signal;
}

// Takes one host through a series of throws: first those met while the patch is read, then one per
// console statement. Each fault must leave the host able to take the next statement, so the last
// lines check an ordinary value, the picture and the exit.
TEST(PluginFaults, eachCallThatThrowsIsNamedWithItsModuleClassAndPinAndTheHostRunsOn) {
    TempFolder folder;
    const std::string patch = folder.write("throwing.patch", throwingPatch);
    auto host = startPatchHost({"run", patch, "--console"}, folder.root());
    for (const char* line : readingLines)
        EXPECT_TRUE(host->waitForErrorText(patch + ":" + line, patienceTimeout)) << host->errors();

    // The order is part of the expectations: console:N counts the statements typed so far, so prop
    // is 1, again is 7 and made is 8, and adding or moving a row shifts those numbers. What
    // ThrowsInDraw throws is an int, which has no message, so the report gives its type.
    const struct {
        const char* statement;
        const char* line;
    } calls[] = {
        {"prop prop level 3",
         "console:1: prop (ThrowsInUpdateProperty) threw in updateProperty(level): levels are read-only\n"},
        {"send eng.in 1", "eng (ThrowsInEngine) threw in engine(in): bad factor\n"},
        {"send acc.in 1", "acc (ThrowsInAccess) threw in access(out): no value yet\n"},
        {"draw faces.svg", "face (ThrowsInDraw) threw in draw: an exception of type int\n"},
        {"send serve.in 1", "serve (ThrowsInRun) threw in run: nothing to serve\n"},
        {"remove stop", "stop (ThrowsInClose) threw in close: cannot let go\n"},
        {"module again ThrowsInClone",
         "console:7: again (ThrowsInClone) threw in clone: out of copies; the module is left out\n"},
        {"module made ThrowsInConstruction",
         "console:8: unknown class 'ThrowsInConstruction': ThrowsInConstruction threw in construction: no "
         "prototype today\n"},
    };
    for (const auto& call : calls) {
        host->writeInput(std::string(call.statement) + "\n");
        EXPECT_TRUE(host->waitForErrorText(call.line, patienceTimeout)) << call.statement << "\n"
                                                                        << host->errors();
    }
    // The host runs on: values still travel, the picture was drawn, and the
    // run ends as always.
    host->writeInput("send p.int 7\nquit\n");
    EXPECT_TRUE(host->waitForLine("p.int 7", patienceTimeout)) << host->output();
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    EXPECT_NE(folder.read("faces.svg").find("<g id=\"face\">"), std::string::npos);
}

// Writes out a patch with modules that could not be made, in two ways: save keeps the text of
// those modules, while format, which would lose them, refuses with status 1.
TEST(PluginFaults, aSaveKeepsTheLinesOfAModuleLeftOutAndTheCanonicalFormIsRefused) {
    TempFolder folder;
    const std::string patch = folder.write("throwing.patch", throwingPatch);
    // The output goes over the input file, so the lines of copy and read, their level settings and
    // the link of copy must all survive the rewrite.
    auto save = startPatchHost({"save", patch, "-o", patch});
    EXPECT_TRUE(exitedCleanly(save->waitForExit(patienceTimeout))) << save->errors();
    EXPECT_EQ(folder.read("throwing.patch"), throwingPatch);
    auto format = startPatchHost({"format", patch, "-o", folder.path("formatted.patch")});
    EXPECT_EQ(exitCode(format->waitForExit(patienceTimeout)), 1);
    EXPECT_NE(
        format->errors().find("module 'copy' was left out when the patch was read, and saving would lose it"),
        std::string::npos)
        << format->errors();
}

// Lists a folder of two plug-ins, one with classes that throw. The throws are reported on stderr,
// and the exit status stays clean.
TEST(PluginFaults, classesListsTheOtherClassesOfAFolderWithAPluginThatThrows) {
    TempFolder folder;
    const std::string plugins = folder.path("plugins");
    std::filesystem::create_directories(plugins);
    std::filesystem::copy_file(THROWER_PLUGIN, plugins + "/thrower.so");
    std::filesystem::copy_file(PLUGIN_DIR "/doubler.so", plugins + "/doubler.so");
    auto classes = startPatchHost({"classes", "--plugins", plugins});
    EXPECT_TRUE(exitedCleanly(classes->waitForExit(patienceTimeout))) << classes->errors();
    // The newline in front ties each name to the start of a line; the one added to the output lets
    // the first line match too.
    for (const char* listed :
         {"\nDoubler: 1 inputs", "\nThrowsInEngine: 1 inputs", "\nThrowsInDraw: 1 inputs"})
        EXPECT_NE(("\n" + classes->output()).find(listed), std::string::npos) << classes->output();
    // No patch is read here, so ThrowsInClone is reported although no module of it was asked for.
    for (const char* line : {"thrower.so: ThrowsInConstruction threw in construction: no prototype today",
                             "ThrowsInClone threw in clone: out of copies"})
        EXPECT_NE(classes->errors().find(line), std::string::npos) << classes->errors();
}

// Crashes a fresh host in three ways and checks the signal that ended it, the report on stderr and
// the value printed just before. Unlike a throw, a crash ends the process, hence a host per case.
TEST(PluginFaults, aCrashNamesTheModuleAndTheCallAndEndsWithTheSignalAfterWhatWasQueued) {
    // These reports name inputs by number: c.here is input 0 and c.abort is input 2. The crash on
    // the module's own thread is named run, not by the pin that the send went to.
    const struct {
        const char* what;
        const char* statement;
        const char* line;
        int signal;
    } crashes[] = {
        {"on the console's thread", "send c.here 1",
         "c (Crasher) crashed in engine(input 0): segmentation fault (SIGSEGV)\n", SIGSEGV},
        {"on a thread of the module's own", "send c.onThread 1",
         "c (Crasher) crashed in run: segmentation fault (SIGSEGV)\n", SIGSEGV},
        {"by aborting", "send c.abort 1", "c (Crasher) crashed in engine(input 2): aborted (SIGABRT)\n",
         SIGABRT},
    };
    TempFolder folder;
    const std::string patch =
        folder.write("crash.patch", "load " CRASHER_PLUGIN "\nmodule c Crasher\nmodule p Print\n");
    for (const auto& crash : crashes) {
        auto host = startPatchHost({"run", patch, "--console"});
        // The line printed just before the crash still comes out.
        host->writeInput("send p.int 5\n" + std::string(crash.statement) + "\n");
        EXPECT_TRUE(killedBy(host->waitForExit(patienceTimeout), crash.signal)) << crash.what;
        EXPECT_NE(host->errors().find(crash.line), std::string::npos) << crash.what << ":\n"
                                                                      << host->errors();
        EXPECT_NE(host->output().find("p.int 5\n"), std::string::npos) << crash.what << ":\n"
                                                                       << host->output();
    }
}

// Reaches the crasher through the web server rather than the console. on.out switches the server
// on, the request sets i0, srv.int_0 carries the value to c.here, and the crash comes from there.
// The report must name c, where the fault lies, and not srv, through which the call came.
TEST(PluginFaults, aCrashOnAServerThreadNamesTheModuleThatTheRequestReached) {
    TempFolder folder;
    const int port = freePort();
    const std::string patch = folder.write("served.patch", "load xserver\nload " CRASHER_PLUGIN
                                                           "\n"
                                                           "module srv XServer\n"
                                                           "  port " +
                                                               std::to_string(port) +
                                                               "\n"
                                                               "module on Integer\n"
                                                               "  value 1\n"
                                                               "module c Crasher\n"
                                                               "link on.out srv.readInput\n"
                                                               "link srv.int_0 c.here\n");
    auto host = startPatchHost({"run", patch});
    // This is the end of the line with the server's address; the request is sent only after it has
    // appeared.
    ASSERT_TRUE(host->waitForErrorText("/h\n", patienceTimeout)) << host->errors();
    exchange(port, "GET /set?i0=1 HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(killedBy(host->waitForExit(patienceTimeout), SIGSEGV));
    EXPECT_NE(host->errors().find("c (Crasher) crashed in engine(input 0): segmentation fault (SIGSEGV)\n"),
              std::string::npos)
        << host->errors();
}

// Loads plug-ins with a class that lacks its own clone(), and save must end with status 1 each
// time. With no other class the whole plug-in is refused; beside a class that loads, only the one
// class is left out.
TEST(PluginFaults, aClassWithoutCloneIsRefusedAtLoadWithWhatIsMissing) {
    const std::string missing =
        "the class 'NoClone' has no clone() of its own, which the host makes every "
        "module with";
    const struct {
        const char* what;
        std::string patch;
        std::string message;
    } cases[] = {
        {"alone in its plug-in", "load " NO_CLONE_ALONE_PLUGIN "\n",
         "1: cannot load plug-in '" NO_CLONE_ALONE_PLUGIN "': noclone_alone.so: " + missing + "\n"},
        {"beside a class that loads", "load " NO_CLONE_PLUGIN "\nmodule n NoClone\n",
         "1: noclone.so: " + missing + "; the class is left out\n"},
        {"beside a class that loads, when a module names it", "load " NO_CLONE_PLUGIN "\nmodule n NoClone\n",
         "2: unknown class 'NoClone': " + missing + "\n"},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        const std::string patch = folder.write("noclone.patch", c.patch);
        auto host = startPatchHost({"save", patch, "-o", folder.path("out.patch")});
        EXPECT_EQ(exitCode(host->waitForExit(patienceTimeout)), 1) << c.what;
        EXPECT_NE(host->errors().find(patch + ":" + c.message), std::string::npos) << c.what << ":\n"
                                                                                   << host->errors();
    }
}

}  // namespace
