// make install: the program and the plug-ins, laid out so that the
// installed program finds its plug-ins wherever the folder is.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "testing/TempFolder.h"

namespace {

TEST(TheInstalledProgram, findsEveryPluginOfTheBuild) {
    TempFolder folder;
    ChildProcess install(CMAKE_COMMAND, {"--install", BINARY_DIR, "--prefix", folder.root()});
    ASSERT_TRUE(exitedCleanly(install.waitForExit(patienceTimeout))) << install.errors();

    // Run from elsewhere, through the link in bin/.
    ChildProcess classes(folder.path("bin/patchhost"), {"classes"}, folder.root());
    ASSERT_TRUE(exitedCleanly(classes.waitForExit(patienceTimeout))) << classes.errors();
    for (const char* line : {"XServer: 32 inputs", "JTextTapObj: 3 inputs", "Doubler: 1 inputs"})
        EXPECT_NE(classes.output().find(line), std::string::npos) << line << "\n" << classes.output();
}

}  // namespace
