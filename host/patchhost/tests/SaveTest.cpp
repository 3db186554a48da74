// `patchhost save`: a patch written back loads to the same patch.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "testing/LoopbackClient.h"
#include "testing/TempFolder.h"

using namespace std::chrono_literals;

namespace {

// Every kind of setting: integers, a real, texts with quotes, line breaks,
// a tab, a backslash and a control byte; keys no module knows; modules with
// and without a place; an XServer given only some of its entries.
const char* const everyKind =
    "# a hand-written patch\n"
    "load xserver\n"
    "load JTextTapObj\n"
    "\n"
    "module srv XServer 40 40 140 320   # the server\n"
    "  port 8080\n"
    "  debug 1\n"
    "  colour \"blue\"\n"
    "  weight 2.75\n"
    "module page JTextTapObj\n"
    "  fileName \"a \\\"quoted\\\" name\\nwith a line break\\\\and\\ta tab\"\n"
    "module n Integer 0 0 80 40\n"
    "  value -7\n"
    "module r Real 10.5 200 80 40\n"
    "  value 2.5\n"
    "module t Text\n"
    "  value \"say \\\"hi\\\"\\r\\nbye\\x01\"\n"
    "module p Print 300 10 80 60\n"
    "link n.out srv.readInput\n"
    "link t.out p.string\n"
    "link r.out srv.real_3\n"
    "link page.text srv.templateText\n";

TEST(PatchHostSave, SavingTheSavedPatchGivesTheSameFileAndKeepsEverySettingTextAndUnknownKey) {
    TempFolder folder;
    std::string original = folder.write("original.patch", everyKind);
    auto first = startPatchHost({"save", original, "-o", folder.path("first.patch")});
    ASSERT_TRUE(exitedCleanly(first->waitForExit(patienceTimeout))) << first->errors();
    auto second = startPatchHost({"save", folder.path("first.patch"), "-o", folder.path("second.patch")});
    ASSERT_TRUE(exitedCleanly(second->waitForExit(patienceTimeout))) << second->errors();

    std::string saved = folder.read("first.patch");
    EXPECT_EQ(folder.read("second.patch"), saved);
    for (const char* line : {
             "load xserver\n",
             "module srv XServer 40 40 140 320\n",
             "  port 8080\n",
             "  debug 1\n",
             "  synchOutputsWithInputs 1\n",  // left out by hand: the module's default
             "  colour \"blue\"\n",
             "  weight 2.75\n",
             "  fileName \"a \\\"quoted\\\" name\\nwith a line break\\\\and\\ta tab\"\n",
             "module r Real 10.5 200 80 40\n",
             "  value 2.5\n",
             "  value -7\n",
             "  value \"say \\\"hi\\\"\\r\\nbye\\x01\"\n",
             "link n.out srv.readInput\n",
             "link r.out srv.real_3\n",
             "link page.text srv.templateText\n",
         })
        EXPECT_NE(saved.find(line), std::string::npos) << line << "missing in\n" << saved;
}

TEST(PatchHostSave, TheSavedPatchRunsWithTheValuesThatWereWritten) {
    TempFolder folder;
    std::string original = folder.write(
        "original.patch", replaced(everyKind, "port 8080", "port " + std::to_string(freePort())));
    auto save = startPatchHost({"save", original, "-o", folder.path("saved.patch")});
    ASSERT_TRUE(exitedCleanly(save->waitForExit(patienceTimeout))) << save->errors();

    auto host = startPatchHost({"run", folder.path("saved.patch"), "--console"});
    host->writeInput("get t.out\nprops page\nquit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    EXPECT_NE(host->output().find("p.string \"say \\\"hi\\\"\\r\\nbye\\x01\"\n"), std::string::npos)
        << host->output();
    EXPECT_NE(host->output().find("t.out \"say \\\"hi\\\"\\r\\nbye\\x01\"\n"), std::string::npos);
    EXPECT_NE(host->output().find("fileName \"a \\\"quoted\\\" name\\nwith a line break\\\\and\\ta tab\"\n"),
              std::string::npos);
}

}  // namespace
