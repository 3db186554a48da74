// make install: the program, the plug-ins and the canvas's page, laid out
// so that the installed program finds them wherever the folder is.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "TestSupport.h"
#include "testing/TempFolder.h"

namespace {

void install(const TempFolder& folder) {
    ChildProcess install(CMAKE_COMMAND, {"--install", BINARY_DIR, "--prefix", folder.root()});
    ASSERT_TRUE(exitedCleanly(install.waitForExit(patienceTimeout))) << install.errors();
}

TEST(TheInstalledProgram, findsEveryPluginOfTheBuild) {
    TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(install(folder));

    // Run from elsewhere, through the link in bin/.
    ChildProcess classes(folder.path("bin/patchhost"), {"classes"}, folder.root());
    ASSERT_TRUE(exitedCleanly(classes.waitForExit(patienceTimeout))) << classes.errors();
    for (const char* line : {"XServer: 32 inputs", "JTextTapObj: 3 inputs", "Doubler: 1 inputs"})
        EXPECT_NE(classes.output().find(line), std::string::npos) << line << "\n" << classes.output();
}

TEST(TheInstalledProgram, servesTheCanvasPageFromItsOwnFolder) {
    TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(install(folder));
    std::string patch = folder.write("one.patch", "module on Integer 40 20 80 40\n");
    ChildProcess edit(folder.path("bin/patchhost"), {"edit", patch, "--canvas", "127.0.0.1:0"},
                      folder.root());
    const std::string mark = "canvas: http://127.0.0.1:";
    ASSERT_TRUE(edit.waitForErrorText(mark, patienceTimeout)) << edit.errors();
    int port = std::atoi(edit.errors().c_str() + edit.errors().find(mark) + mark.size());
    for (const char* path : {"/", "/main.js", "/canvas.js", "/canvas.css"}) {
        std::optional<std::string> reply = ::exchange(
            port, std::string("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        ASSERT_TRUE(reply) << path;
        EXPECT_EQ(reply->substr(0, 12), "HTTP/1.1 200") << path << "\n" << reply->substr(0, 200);
    }
    edit.signal(SIGINT);
    EXPECT_TRUE(exitedCleanly(edit.waitForExit(patienceTimeout))) << edit.errors();
}

}  // namespace
