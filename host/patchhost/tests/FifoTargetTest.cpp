// A FIFO where the host writes a file or loads a plug-in: a FIFO that
// nobody reads is refused at once, and one in place of a plug-in is never
// opened, so nothing waits for a reader or a writer that never comes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "TestSupport.h"
#include "testing/TempFolder.h"

namespace {

struct FifoCase {
    const char* name;
    // Where the FIFO goes, in the test's folder.
    const char* fifo;
    std::vector<std::string> arguments;
    // Statements for the console, when it runs.
    const char* input;
    const char* error;
    bool succeeds;
};

void PrintTo(const FifoCase& fifoCase, std::ostream* out) { *out << fifoCase.name; }

const char* const patchText = "module n Integer\n  value 5\n";

const FifoCase cases[] = {
    {"consoleSave",
     "out.patch",
     {"run", "small.patch", "--console"},
     "save out.patch\nquit\n",
     "console:1: out.patch: cannot write: nothing reads from it",
     true},
    {"consoleDraw",
     "out.svg",
     {"run", "small.patch", "--console"},
     "draw out.svg\nquit\n",
     "console:1: out.svg: cannot write: nothing reads from it",
     true},
    {"saveCommand",
     "out.patch",
     {"save", "small.patch", "-o", "out.patch"},
     nullptr,
     "out.patch: cannot write: nothing reads from it",
     false},
    {"loadByName",
     "plugins/x.so",
     {"run", "loads.patch", "--plugins", "plugins"},
     nullptr,
     "cannot load plug-in 'x': plugins/x.so: not a regular file",
     false},
    {"loadByPath",
     "x.so",
     {"run", "loadsPath.patch"},
     nullptr,
     "cannot load plug-in './x.so': ./x.so: not a regular file",
     false},
    {"classesOfAFolder", "plugins/x.so", {"classes", "--plugins", "plugins"}, nullptr, "", true},
};

class AFifo : public testing::TestWithParam<FifoCase> {};

TEST_P(AFifo, isRefusedOrPassedOverWithoutWaiting) {
    const FifoCase& c = GetParam();
    TempFolder folder;
    folder.write("small.patch", patchText);
    folder.write("loads.patch", "load x\n");
    folder.write("loadsPath.patch", "load ./x.so\n");
    std::filesystem::create_directory(folder.path("plugins"));
    ASSERT_EQ(::mkfifo(folder.path(c.fifo).c_str(), 0600), 0);
    auto host = startPatchHost(c.arguments, folder.root());
    if (c.input) host->writeInput(c.input);
    auto status = host->waitForExit(patienceTimeout);
    ASSERT_TRUE(status.has_value()) << "still waits:\n" << host->errors();
    EXPECT_EQ(exitedCleanly(status), c.succeeds) << host->errors();
    EXPECT_NE(host->errors().find(c.error), std::string::npos) << host->errors();
    struct stat named;
    ASSERT_EQ(::lstat(folder.path(c.fifo).c_str(), &named), 0);
    EXPECT_TRUE(S_ISFIFO(named.st_mode)) << "the FIFO stays";
}

INSTANTIATE_TEST_SUITE_P(EveryPlace, AFifo, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<FifoCase>& info) { return info.param.name; });

}  // namespace
