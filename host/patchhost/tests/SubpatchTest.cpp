// Patch files used as classes, run by the real patchhost: instances with
// settings of their own, pins made by Inlets and Outlets, inner modules
// named "outer/inner", nesting, and the files that are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"
#include "testing/TempFolder.h"
#include "testing/TestPorts.h"

namespace {

// A channel: what comes in goes out on "out", after the channel's "first"
// value at the start; its "label" goes out on "tag" at the start. The
// Outlet "tag" is written first but placed right of "out", so that "out"
// is output 0.
const char* const channelPatch =
    "# one channel\n"
    "setting label \"none\"\n"
    "setting first 0\n"
    "\n"
    "module tag Outlet 200 200 80 30\n"
    "  kind text\n"
    "module in Inlet 10 10 80 30\n"
    "  kind integer\n"
    "module start Integer\n"
    "  value $first\n"
    "module name Text\n"
    "  value $label\n"
    "module seen Print\n"
    "module out Outlet 10 200 80 30\n"
    "  kind integer\n"
    "link in.out out.in\n"
    "link in.out seen.int\n"
    "link start.out out.in\n"
    "link name.out tag.in\n";

// Builds the text of a patch with count independent pairs, a channel c<n> feeding a Print p<n>.
// For n = 3 the channel stands at y 340 with label "ch3" and first 30, so each instance's values
// tell it apart from the others. A count of 0 gives an empty patch.
std::string channels(int count) {
    std::string patch;
    for (int n = 0; n < count; ++n) {
        const std::string c = "c" + std::to_string(n), p = "p" + std::to_string(n);
        // The first link names its output by number and the second by name. The number works only
        // while "out" is output 0, and the format test below expects it written back as c0.out.
        patch += "module " + c + " channel 40 " + std::to_string(40 + 100 * n) + " 120 80\n  label \"ch" +
                 std::to_string(n) + "\"\n  first " + std::to_string(10 * n) + "\nmodule " + p + " Print\n" +
                 "link " + c + ".0 " + p + ".int\nlink " + c + ".tag " + p + ".string\n";
    }
    return patch;
}

// Runs in three steps on one process: the values each instance sends at the start, values sent in
// from the console, and a setting changed while the patch runs. Each step waits for its lines
// before the next input is written.
TEST(Subpatch, tenInstancesOfOneFileEachRunWithTheirOwnSettingsAndPassValuesInAndOut) {
    TempFolder folder;
    folder.write("channel.patch", channelPatch);
    const std::string patch = folder.write("mixer.patch", channels(10));
    auto host = startPatchHost({"run", patch, "--console"});
    // The start values come from the settings alone, as nothing has been sent yet: for n = 4 the
    // lines are p4.int 40 and p4.string "ch4".
    for (int n = 0; n < 10; ++n) {
        const std::string p = "p" + std::to_string(n);
        EXPECT_TRUE(host->waitForLine(p + ".int " + std::to_string(10 * n), patienceTimeout))
            << host->output();
        EXPECT_TRUE(host->waitForLine(p + ".string \"ch" + std::to_string(n) + "\"", patienceTimeout));
    }
    // The 7 enters c3 by its Inlet and never touches the inner module start, so c3/start.out must
    // still answer 30, which is 10 * 3, after p3 has shown 7.
    host->writeInput("send c3.in 7\nsend c9.in -2\nget c3/start.out\nget c9.tag\n");
    for (const char* line :
         {"c3/seen.int 7", "p3.int 7", "c9/seen.int -2", "p9.int -2", "c3/start.out 30", "c9.tag \"ch9\""})
        EXPECT_TRUE(host->waitForLine(line, patienceTimeout)) << line << "\n"
                                                              << host->output() << host->errors();
    // A setting changed reads that instance again: its modules start anew.
    host->writeInput("prop c5 label \"five\"\nsend c5.in 8\n");
    for (const char* line : {"p5.string \"five\"", "p5.int 50", "p5.int 8"})
        EXPECT_TRUE(host->waitForLine(line, patienceTimeout)) << line << "\n"
                                                              << host->output() << host->errors();
    host->writeInput("quit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    // Only c3 was sent a 7, and c0 starts with 0, so this text could come only from a value that
    // crossed over. The names run from p0 to p9, so no other name ends in "p0" and matches by
    // accident. It is checked after the exit, when no further value can be sent.
    EXPECT_EQ(host->output().find("p0.int 7"), std::string::npos) << "a value reached another instance";
}

// Three commands read the same patch file one after another, each in a process of its own. The
// ASSERT on each exit stops the test early, because the checks after it would only examine the
// results of a failed command.
TEST(Subpatch, drawFormatAndClassesShowAnInstanceAsAModuleOfItsClass) {
    TempFolder folder;
    folder.write("channel.patch", channelPatch);
    const std::string patch = folder.write("one.patch", channels(1));

    auto draw = startPatchHost({"draw", patch, "-o", folder.path("one.svg")});
    ASSERT_TRUE(exitedCleanly(draw->waitForExit(patienceTimeout))) << draw->errors();
    const std::string svg = folder.read("one.svg");
    // The titles show how an Inlet or Outlet becomes a pin: its module name is the pin's name, its
    // kind the type, with kind text shown as string, and its place from left to right the number.
    for (const char* part : {"<title>c0 (channel)</title>", "<title>in (integer input 0)</title>",
                             "<title>out (integer output 0)</title>", "<title>tag (string output 1)</title>"})
        EXPECT_NE(svg.find(part), std::string::npos) << part;
    // Inner modules carry the instance's name and a slash in front, so any title of one would hold
    // "c0/".
    EXPECT_EQ(svg.find("c0/"), std::string::npos) << "a module inside was drawn";

    auto format = startPatchHost({"format", patch});
    ASSERT_TRUE(exitedCleanly(format->waitForExit(patienceTimeout))) << format->errors();
    // The whole output is compared, not a part of it. Print was written without a place and comes
    // back with 0 0 80 40, and the link written as c0.0 comes back by the pin's name, c0.out.
    EXPECT_EQ(format->output(),
              "module c0 channel 40 40 120 80\n  label \"ch0\"\n  first 0\nmodule p0 Print 0 0 80 40\n"
              "link c0.out p0.int\nlink c0.tag p0.string\n");

    auto classes = startPatchHost({"classes", patch});
    ASSERT_TRUE(exitedCleanly(classes->waitForExit(patienceTimeout))) << classes->errors();
    EXPECT_NE(classes->output().find("channel: 1 inputs, 2 outputs\n"
                                     "  input 0 in integer\n"
                                     "  output 0 out integer\n"
                                     "  output 1 tag string\n"
                                     "  setting label \"none\"  # a text\n"
                                     "  setting first 0  # an integer\n"
                                     "  patch file " +
                                     folder.path("channel.patch") + "\n"),
              std::string::npos)
        << classes->output();
    EXPECT_EQ(classes->output().find("one: "), std::string::npos) << "the patch's own file";
}

// All the input is written at once with quit at its end, and the lines are looked up only after
// the exit, so the order in which they were printed is not tested.
TEST(Subpatch, anInnerModuleIsWatchedAndSentToByItsOuterName) {
    TempFolder folder;
    folder.write("channel.patch", channelPatch);
    const std::string patch = folder.write("one.patch", channels(1));
    // The watch is what makes c0/in.out show up: in is an Inlet and not a Print, while c0/seen
    // prints without being watched.
    auto host = startPatchHost({"run", patch, "--console", "--watch", "c0/in"});
    host->writeInput("send c0/seen.int 5\nsend c0.in 6\nquit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    // The 5 goes straight to the inner Print and reaches nothing else. The 6 enters by the Inlet
    // and fans out over its two links, to c0/seen and through out to p0, which gives the last
    // three lines.
    for (const char* line : {"c0/seen.int 5", "c0/in.out 6", "c0/seen.int 6", "p0.int 6"})
        EXPECT_TRUE(host->waitForLine(line, patienceTimeout)) << line << "\n" << host->output();
}

// Until an edit inside an instance is an edit of its file, the modules
// inside are the instance's: read, watched and sent to, never changed from
// outside, where a link or a remove would outlive the instance's patch.
TEST(Subpatch, aModuleInsideAnInstanceIsNotRemovedLinkedMovedOrSetFromOutside) {
    TempFolder folder;
    folder.write("channel.patch", channelPatch);
    const std::string patch = folder.write("one.patch", channels(1));
    auto host = startPatchHost({"run", patch, "--console"});
    host->writeInput(
        "remove c0/seen\nlink c0/start.out p0.int\nunlink c0/in.out c0/seen.int\nmove c0/seen 1 1\n"
        "prop c0/start value 3\nsend c0.in 6\nquit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    for (const char* line : {"console:1: no module named 'c0/seen'", "console:2: no module named 'c0/start'",
                             "console:3: no module named 'c0/in'", "console:4: no module named 'c0/seen'",
                             "console:5: no module named 'c0/start'"})
        EXPECT_NE(host->errors().find(line), std::string::npos) << line << "\n" << host->errors();
    // The 6 at c0/seen shows that neither the remove nor the unlink took effect, since either one
    // would have kept it from arriving there.
    for (const char* line : {"c0/seen.int 6", "p0.int 6"})
        EXPECT_TRUE(host->waitForLine(line, patienceTimeout)) << line << "\n" << host->output();
}

// Each instance passes its own port setting to an inner server, and the value a request sets there
// leaves through the Outlet to that instance's Print. A different value for each instance, 40 and
// 41, shows that a request reaches the right one.
TEST(Subpatch, anXServerInsideEachInstanceAnswersOnThatInstancesPort) {
    TempFolder folder;
    // The default port 0 is replaced in both instances below. The Integer on sends its 1 to
    // srv.readInput, and the server's int_0 is the value that a request sets as i0.
    folder.write("served.patch",
                 "setting port 0\n"
                 "load xserver\n"
                 "module on Integer\n  value 1\n"
                 "module srv XServer\n  port $port\n"
                 "module got Outlet\n"
                 "link on.out srv.readInput\n"
                 "link srv.int_0 got.in\n");
    // The ports are chosen before the patch is written, because their numbers become part of its
    // text and are needed again for the requests.
    int ports[] = {freePort(), freePort()};
    // The outer patch loads the plug-in too: the subpatch's load is no news.
    std::string patch = "load xserver\n";
    for (int n : {0, 1})
        patch += "module s" + std::to_string(n) + " served\n  port " + std::to_string(ports[n]) +
                 "\nmodule p" + std::to_string(n) + " Print\nlink s" + std::to_string(n) + ".got p" +
                 std::to_string(n) + ".int\n";
    auto host = startPatchHost({"run", folder.write("servers.patch", patch)});
    for (int n : {0, 1}) {
        // The message is awaited before any request goes out and names the inner module, such as
        // s0/srv, together with its port. An ASSERT, since without a listening server the exchange
        // has nothing to talk to.
        ASSERT_TRUE(host->waitForErrorText(
            "s" + std::to_string(n) + "/srv (XServer) listens on 127.0.0.1:" + std::to_string(ports[n]),
            patienceTimeout))
            << host->errors();
        // The leading :: matters: the std::string argument lets an unqualified call find
        // std::exchange as well, which would fit better and then fail to assign a string to an
        // int. An exchange that fails returns no value, which compares unequal to the expected
        // text.
        EXPECT_EQ(::exchange(ports[n], "GET /set?i0=" + std::to_string(40 + n) + " HTTP/1.0\r\n\r\n"),
                  "values set");
        EXPECT_TRUE(
            host->waitForLine("p" + std::to_string(n) + ".int " + std::to_string(40 + n), patienceTimeout))
            << host->output();
    }
    // This run has no console to take a quit, so a signal ends it. exitedCleanly asks for a normal
    // exit with status 0, so a process killed by the signal itself fails the test.
    host->signal(SIGTERM);
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    EXPECT_EQ(host->errors().find("loaded already"), std::string::npos) << host->errors();
}

// One value crosses three levels of files and comes back out at the top. Only the innermost file
// prints, so its lines prove that the value went all the way in, and those of p that it came out
// again.
TEST(Subpatch, instancesNestThreeDeepWithTheirNamesJoined) {
    TempFolder folder;
    folder.write("inner.patch",
                 "module in Inlet\n  kind real\nmodule pr Print\nmodule out Outlet\n  kind real\n"
                 "link in.out pr.real\nlink in.out out.in\n");
    // middle.patch and outer.patch get the same text but for the class of x, which is why the
    // innermost Print is o/x/x/pr: o is an outer, its x a middle, and that one's x an inner.
    for (const auto& [file, uses] : {std::pair{"middle.patch", "inner"}, std::pair{"outer.patch", "middle"}})
        folder.write(file, std::string("module in Inlet\n  kind real\nmodule x ") + uses +
                               "\nmodule out Outlet\n  kind real\nlink in.out x.in\nlink x.out out.in\n");
    const std::string patch = folder.write(
        "top.patch",
        "module r Real\n  value 2.5\nmodule o outer\nmodule p Print\nlink r.out o.in\nlink o.out p.real\n");
    auto host = startPatchHost({"run", patch, "--console"});
    // The 1.5 goes to the inner Print alone, which has no link onward, so no such value is
    // expected at p. The 0.5 enters at the top and is what the get then finds at the innermost
    // Inlet.
    host->writeInput("send o/x/x/pr.real 1.5\nsend o.in 0.5\nget o/x/x/in.out\nquit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    for (const char* line : {"o/x/x/pr.real 2.5", "p.real 2.5", "o/x/x/pr.real 1.5", "o/x/x/pr.real 0.5",
                             "p.real 0.5", "o/x/x/in.out 0.5"})
        EXPECT_TRUE(host->waitForLine(line, patienceTimeout)) << line << "\n" << host->output();
}

// A patch whose files do not make a class: refused before anything starts,
// with the files named.
struct RefusedFiles {
    // Also the source of the test's name, so it has to differ from case to case even after its
    // spaces have become underscores.
    const char* what;
    // Name and text of each file, written in this order.
    std::vector<std::pair<std::string, std::string>> files;  // the last is run
    // Part of the expected error text, in which "DIR/" stands for the test's own folder, whose
    // path is known only at run time.
    std::string error;
};

class SubpatchRefusal : public testing::TestWithParam<RefusedFiles> {};

TEST_P(SubpatchRefusal, isRefusedWithTheFilesNamed) {
    TempFolder folder;
    std::string patch;
    // Each write returns the path of its file, so after the loop patch holds the path of the last
    // one, the file that is run.
    for (const auto& [name, text] : GetParam().files) patch = folder.write(name, text);
    auto host = startPatchHost({"draw", patch, "-o", folder.path("out.svg")}, folder.path(""));
    // exitCode gives -1 for a process that was killed or did not end in time, so 1 means that the
    // program itself refused the patch.
    EXPECT_EQ(exitCode(host->waitForExit(patienceTimeout)), 1);
    // The slash is replaced along with DIR, so the folder's path has to bring its own.
    EXPECT_NE(host->errors().find(replaced(GetParam().error, "DIR/", folder.path(""))), std::string::npos)
        << host->errors();
}

INSTANTIATE_TEST_SUITE_P(
    Files, SubpatchRefusal,
    testing::Values(
        RefusedFiles{
            "a cycle through two files",
            {{"a.patch", "module x b\n"},
             {"b.patch", "module in Inlet\nmodule y a\n"},
             {"top.patch", "module t a\n"}},
            "a patch may not contain itself: DIR/top.patch -> DIR/a.patch -> DIR/b.patch -> DIR/a.patch"},
        RefusedFiles{"a file that uses itself",
                     {{"self.patch", "module me self\n"}},
                     "a patch may not contain itself: DIR/self.patch -> DIR/self.patch"},
        RefusedFiles{
            "a setting the file does not declare",
            {{"f.patch", "setting gain 1\nmodule v Integer\n  value $gian\n"},
             {"top.patch", "module f1 f\n"}},
            "DIR/top.patch:1: DIR/f.patch:3: '$gian' names no setting of this file (its settings are gain)"},
        RefusedFiles{"a setting of a bare word",
                     {{"f.patch", "setting gain loud\n"}, {"top.patch", "module f1 f\n"}},
                     "DIR/f.patch:1: bad value 'loud'"},
        RefusedFiles{"a link from outside to a module inside",
                     {{"f.patch", "module in Inlet\n"},
                      {"top.patch", "module f1 f\nmodule p Print\nlink f1/in.out p.int\n"}},
                     "DIR/top.patch:3: no module named 'f1/in'"},
        RefusedFiles{
            "a link to no module inside",
            {{"f.patch", "module in Inlet\nlink in.out nobody.int\n"}, {"top.patch", "module f1 f\n"}},
            "DIR/top.patch:1: DIR/f.patch:2: no module named 'nobody'"}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in a parameter's name, so "a cycle
        // through two files" becomes a_cycle_through_two_files. The cast is needed because isalnum
        // is undefined for a negative char.
        std::string name;
        for (char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(Subpatch, aClassOfTheHostOrAPluginWinsOverAPatchFileOfItsNameWithAWarning) {
    TempFolder folder;
    // This file would give a class with an input "in" and no "int", so the link to p.int can work
    // only if the host's own Print is used.
    folder.write("Print.patch", "module in Inlet\n");
    const std::string patch =
        folder.write("top.patch", "module i Integer\n  value 3\nmodule p Print\nlink i.out p.int\n");
    auto host = startPatchHost({"run", patch});
    EXPECT_TRUE(host->waitForLine("p.int 3", patienceTimeout)) << host->output() << host->errors();
    host->signal(SIGTERM);
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout)));
    EXPECT_NE(host->errors().find("top.patch:3: " + folder.path("Print.patch") +
                                  " is not used as a class: 'Print' is the host's own class"),
              std::string::npos)
        << host->errors();
}

// Every file sends the name of the folder it lies in, so the text that reaches p tells which
// folder a class was taken from.
TEST(Subpatch, theUsingPatchsFolderComesBeforeThePluginFoldersAndThenTheSearchPath) {
    TempFolder folder;
    // After this loop both classes exist in all three folders. The steps below thin them out until
    // each of the three modules has a different folder as its first match.
    for (const char* place : {"plugins", "path", "patches"}) {
        std::filesystem::create_directories(folder.path(place));
        folder.write(std::string(place) + "/here.patch",
                     std::string("module t Text\n  value \"") + place +
                         "\"\nmodule o Outlet\n  kind text\nlink t.out o.in\n");
        folder.write(std::string(place) + "/there.patch",
                     std::string("module t Text\n  value \"") + place +
                         "\"\nmodule o Outlet\n  kind text\nlink t.out o.in\n");
    }
    folder.write("path/far.patch",
                 "module t Text\n  value \"path\"\nmodule o Outlet\n  kind text\nlink t.out o.in\n");
    // With this file gone, there is left in plugins and path, and plugins must win. Should the
    // removal fail, b would send "patches" and the wait for "plugins" would fail.
    std::remove(folder.path("patches/there.patch").c_str());
    const std::string patch = folder.write("patches/top.patch",
                                           "module a here\nmodule b there\nmodule c far\nmodule p Print\n"
                                           "link a.o p.string\nlink b.o p.string\nlink c.o p.string\n");
    ::setenv("PATCHHOST_PATCH_PATH", folder.path("path").c_str(), 1);
    // The variable is set around this call alone: the process must inherit it, and so must the
    // save that startPatchHost runs first, while later tests in this program must not see it.
    auto host = startPatchHost({"run", patch, "--plugins", folder.path("plugins")});
    ::unsetenv("PATCHHOST_PATCH_PATH");
    // here is in all three folders and gives "patches", there gives "plugins", and far, which is
    // only on the search path, gives "path".
    for (const char* line : {"p.string \"patches\"", "p.string \"plugins\"", "p.string \"path\""})
        EXPECT_TRUE(host->waitForLine(line, patienceTimeout)) << line << "\n"
                                                              << host->output() << host->errors();
    host->signal(SIGTERM);
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
}

// The slash also separates an instance from its inner module, so this checks that a plain module
// named a/b is still found under its whole name, both by a link and by --watch.
TEST(Subpatch, aModuleNameOfAnOldFileThatHoldsASlashStillReadsWithAWarning) {
    TempFolder folder;
    const std::string patch =
        folder.write("old.patch", "module a/b Integer\n  value 4\nmodule p Print\nlink a/b.out p.int\n");
    auto host = startPatchHost({"run", patch, "--watch", "a/b"});
    EXPECT_TRUE(host->waitForLine("p.int 4", patienceTimeout)) << host->output() << host->errors();
    EXPECT_TRUE(host->waitForLine("a/b.out 4", patienceTimeout)) << host->output();
    host->signal(SIGTERM);
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout)));
    EXPECT_NE(host->errors().find("old.patch:1: the module name 'a/b' holds a '/'"), std::string::npos)
        << host->errors();
}

}  // namespace
