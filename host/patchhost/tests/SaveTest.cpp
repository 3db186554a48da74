// `patchhost save`: a patch written back loads to the same patch.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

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

TEST(PatchHostSave, anUneditedPatchIsSavedByteForByte) {
    TempFolder folder;
    const std::string texts[] = {
        everyKind,
        "module n Integer\n  value 007\nmodule r Real\n  value 10\n  value 1e1\n",
        "module r Real 1 2 3 4\r\n  value 10\r\n",
        "load xserver\nmodule srv XServer\n  port 99999\n  prot 8080\n# no line break at the end",
        "",
        "\xEF\xBB\xBFmodule n Integer\n  value 1\n",
    };
    for (const std::string& text : texts) {
        std::string original = folder.write("original.patch", text);
        auto save = startPatchHost({"save", original, "-o", folder.path("saved.patch")});
        ASSERT_TRUE(exitedCleanly(save->waitForExit(patienceTimeout))) << save->errors();
        EXPECT_EQ(folder.read("saved.patch"), text);
    }
}

TEST(PatchHostFormat, writesThePatchInFullInTheHostsFormWhichFormatsToItself) {
    TempFolder folder;
    std::string original = folder.write("original.patch", everyKind);
    auto first = startPatchHost({"format", original, "-o", folder.path("first.patch")});
    ASSERT_TRUE(exitedCleanly(first->waitForExit(patienceTimeout))) << first->errors();
    auto second = startPatchHost({"format", folder.path("first.patch")});
    ASSERT_TRUE(exitedCleanly(second->waitForExit(patienceTimeout))) << second->errors();

    std::string saved = folder.read("first.patch");
    EXPECT_EQ(second->output(), saved);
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

TEST(PatchHostFormat, leavesOutTheByteOrderMarkThatAFileBeginsWith) {
    TempFolder folder;
    std::string original =
        folder.write("marked.patch", "\xEF\xBB\xBFmodule n Integer 0 0 80 40\n  value 1\n");
    auto format = startPatchHost({"format", original});
    ASSERT_TRUE(exitedCleanly(format->waitForExit(patienceTimeout))) << format->errors();
    EXPECT_EQ(format->output(), "module n Integer 0 0 80 40\n  value 1\n");
}

// The patch is read from a FIFO: once the test's open of it for writing
// returns, the command has started and looked at its target.
TEST(PatchHostSaveAndFormat, writeNothingOverATargetThatAnotherProgramChangedWhileThePatchWasRead) {
    for (const char* command : {"save", "format"}) {
        TempFolder folder;
        const std::string fifo = folder.path("patch.fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const std::string target = folder.write("target.patch", "module old Print\n");
        auto host = startPatchHost({command, fifo, "-o", target});
        {
            std::ofstream patch(fifo);
            std::ofstream(target, std::ios::app) << "# added by another editor\n";
            patch << "module n Integer 0 0 80 40\n  value 1\n";
        }
        auto status = host->waitForExit(patienceTimeout);
        EXPECT_EQ(exitCode(status), 1) << command;
        EXPECT_NE(host->errors().find(target +
                                      ": not written: another program changed it while the patch was read"),
                  std::string::npos)
            << host->errors();
        EXPECT_EQ(folder.read("target.patch"), "module old Print\n# added by another editor\n") << command;
    }
}

// A save writes the patch as it was read: with its comments, more than the
// limits on the size of files below let through.
const std::string largerThanTheLimits = everyKind + ("# " + std::string(2000, '-') + "\n");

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

// Runs patchhost "$@" with what the permissions allow, as root too: root
// loses the capability to write where they say no.
const std::string asPermissionsSay =
    "asPermissionsSay() { if [ \"$(id -u)\" = 0 ]; then exec setpriv --bounding-set=-dac_override \"$@\"; "
    "fi; exec \"$@\"; }; ";

// A save of everyKind over out/old.patch that meets a folder or a file that
// cannot be written, or a limit on the size of files.
class AHinderedSave : public testing::Test {
protected:
    const std::string old = "# the old file\nmodule p Print\n";

    AHinderedSave() {
        EXPECT_EQ(::mkdir(folder.path("out").c_str(), 0700), 0);
        folder.write("out/old.patch", old);
    }

    // The shell gets the folder of the old file, then patchhost and its arguments.
    std::unique_ptr<ChildProcess> save(const std::string& shell) {
        std::string original = folder.write("original.patch", largerThanTheLimits);
        auto saving = std::make_unique<ChildProcess>(
            "/bin/sh",
            std::vector<std::string>{"-c", asPermissionsSay + shell, "sh", folder.path("out"), PATCHHOST,
                                     "save", original, "-o", folder.path("out/old.patch")});
        saving->waitForExit(patienceTimeout);
        ::chmod(folder.path("out").c_str(), 0700);
        return saving;
    }

    TempFolder folder;
};

TEST_F(AHinderedSave, ofAWritableFileInAFolderThatCannotBeWrittenWritesTheFileItself) {
    struct stat before, after;
    ASSERT_EQ(::stat(folder.path("out/old.patch").c_str(), &before), 0);
    auto saving = save("chmod 0500 \"$1\"; shift; asPermissionsSay \"$@\"");
    EXPECT_TRUE(exitedCleanly(saving->waitForExit(patienceTimeout))) << saving->errors();
    EXPECT_EQ(folder.read("out/old.patch"), largerThanTheLimits);
    ASSERT_EQ(::stat(folder.path("out/old.patch").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

struct FailedSave {
    const char* what;
    const char* testName;
    const char* shell;
};

// ctest lists a case by what it is, not by its bytes.
void PrintTo(const FailedSave& save, std::ostream* out) { *out << save.what; }

class AFailedSave : public AHinderedSave, public testing::WithParamInterface<FailedSave> {};

TEST_P(AFailedSave, leavesTheOldFileByteForByteAndNothingElseAndSaysWhy) {
    auto saving = save(GetParam().shell);
    EXPECT_EQ(exitCode(saving->waitForExit(patienceTimeout)), 1) << GetParam().what << saving->errors();
    EXPECT_NE(saving->errors().find(folder.path("out/old.patch") + ": cannot write: "), std::string::npos)
        << saving->errors();
    EXPECT_EQ(folder.read("out/old.patch"), old) << GetParam().what;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path("out")))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"old.patch"}) << GetParam().what;
}

// SIGXFSZ is ignored here: a sanitizer's runtime writes a file of its own
// before the program begins. The limit that comes while the program runs,
// with the signal at its default, is the console's case below.
const FailedSave failedSaves[] = {
    {"a read-only file in a folder that cannot be written", "OfAReadOnlyFileInAFolderThatCannotBeWritten",
     "chmod 0400 \"$1/old.patch\"; chmod 0500 \"$1\"; shift; asPermissionsSay \"$@\""},
    {"files limited to no size", "WithFilesLimitedToNoSize", "trap '' XFSZ; ulimit -f 0; shift; exec \"$@\""},
    {"files limited to less than the patch", "WithFilesLimitedToLessThanThePatch",
     "trap '' XFSZ; ulimit -f 1; shift; exec \"$@\""},
};

INSTANTIATE_TEST_SUITE_P(Failures, AFailedSave, testing::ValuesIn(failedSaves),
                         [](const testing::TestParamInfo<FailedSave>& info) {
                             return std::string(info.param.testName);
                         });

// A limit on the size of files set on the running program, with SIGXFSZ at
// its default: a save at the console fails with a message, leaves the old
// file whole and nothing beside it, and the run goes on to its orderly end.
class ASizeLimitedRun : public testing::TestWithParam<rlim_t> {};

TEST_P(ASizeLimitedRun, failsTheSaveAndGoesOn) {
    TempFolder folder;
    const std::string old = "# the old file\n";
    std::string target = folder.write("old.patch", old);
    std::string original = folder.write(
        "original.patch", replaced(largerThanTheLimits, "port 8080", "port " + std::to_string(freePort())));
    auto host = startPatchHost({"run", original, "--console"});
    host->writeInput("get n.out\n");
    ASSERT_TRUE(host->waitForLine("n.out -7", patienceTimeout)) << host->errors();
    const rlimit limit{GetParam(), RLIM_INFINITY};
    ASSERT_EQ(::prlimit(host->pid(), RLIMIT_FSIZE, &limit, nullptr), 0);

    host->writeInput("save " + target + "\n");
    EXPECT_TRUE(host->waitForErrorText(target + ": cannot write: File too large\n", patienceTimeout))
        << host->errors();
    host->writeInput("quit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    EXPECT_EQ(folder.read("old.patch"), old);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.root()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"old.patch", "original.patch"}));
}

INSTANTIATE_TEST_SUITE_P(Limits, ASizeLimitedRun, testing::Values(0, 512),
                         [](const testing::TestParamInfo<rlim_t>& info) {
                             return info.param == 0 ? std::string("OfNoSize")
                                                    : std::string("OfLessThanThePatch");
                         });

}  // namespace
