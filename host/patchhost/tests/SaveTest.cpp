// `patchhost save`: a patch written back loads to the same patch.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

TEST(PatchHostSave, savingTheSavedPatchGivesTheSameFileAndKeepsEverySettingTextAndUnknownKey) {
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

TEST(PatchHostSave, theSavedPatchRunsWithTheValuesThatWereWritten) {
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

TEST(PatchHostSave, aSavedFileKeepsThePermissionsOfTheFileItReplaces) {
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0666)}) {
        TempFolder folder;
        std::string original = folder.write("original.patch", everyKind);
        std::string target = folder.write("old.patch", "# the old file\n");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        auto save = startPatchHost({"save", original, "-o", target});
        ASSERT_TRUE(exitedCleanly(save->waitForExit(patienceTimeout))) << save->errors();
        struct stat saved;
        ASSERT_EQ(::stat(target.c_str(), &saved), 0);
        EXPECT_EQ(saved.st_mode & 07777, mode) << std::oct << mode;
    }
}

// A save whose writing fails: in a folder that cannot be written (which
// root may still write), or with files limited to no size at all, which
// holds for root too.
struct FailedSave {
    const char* what;
    const char* shell;  // runs patchhost "$@"
    bool skippedForRoot;
};

// ctest lists a case by what it is, not by its bytes.
void PrintTo(const FailedSave& save, std::ostream* out) { *out << save.what; }

class AFailedSave : public testing::TestWithParam<FailedSave> {};

TEST_P(AFailedSave, leavesTheOldFileByteForByteAndSaysWhy) {
    const FailedSave& failing = GetParam();
    if (failing.skippedForRoot && ::geteuid() == 0) GTEST_SKIP() << "root writes any folder";
    TempFolder folder;
    std::string original = folder.write("original.patch", everyKind);
    const std::string old = "# the old file\nmodule p Print\n";
    ASSERT_EQ(::mkdir(folder.path("out").c_str(), 0700), 0);
    std::string target = folder.write("out/old.patch", old);
    auto save = std::make_unique<ChildProcess>(
        "/bin/sh", std::vector<std::string>{"-c", failing.shell, "sh", folder.path("out"), PATCHHOST, "save",
                                            original, "-o", target});
    EXPECT_EQ(exitCode(save->waitForExit(patienceTimeout)), 1) << failing.what << save->errors();
    EXPECT_NE(save->errors().find(target + ": cannot write: "), std::string::npos) << save->errors();
    ::chmod(folder.path("out").c_str(), 0700);
    EXPECT_EQ(folder.read("out/old.patch"), old) << failing.what;
}

const FailedSave failedSaves[] = {
    {"a folder that cannot be written", "chmod 0500 \"$1\"; shift; exec \"$@\"", true},
    {"files limited to no size", "trap '' XFSZ; ulimit -f 0; shift; exec \"$@\"", false},
};

INSTANTIATE_TEST_SUITE_P(Failures, AFailedSave, testing::ValuesIn(failedSaves),
                         [](const testing::TestParamInfo<FailedSave>& info) {
                             return info.index == 0 ? std::string("InAFolderThatCannotBeWritten")
                                                    : std::string("WithFilesLimitedToNoSize");
                         });

}  // namespace
