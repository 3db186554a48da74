// The example plug-in of the README, built with the others and run in its patch.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

TEST(TheExamplePlugin, doublesEveryIntegerThatArrives) {
    // From the project's root, as the README runs it.
    auto host = startPatchHost({"run", "examples/doubler/doubler.patch", "--console"}, SOURCE_DIR);
    EXPECT_TRUE(host->waitForLine("twice.int 42", patienceTimeout)) << host->output() << host->errors();
    host->writeInput("send double.in -7\nsend double.in 1073741823\nquit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    EXPECT_NE(host->output().find("twice.int -14\n"), std::string::npos) << host->output();
    EXPECT_NE(host->output().find("twice.int 2147483646\n"), std::string::npos) << host->output();
}

TEST(TheExamplePlugin, isListedWithItsPins) {
    auto host = startPatchHost({"classes"});
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    for (const char* line :
         {"Doubler: 1 inputs, 1 outputs\n", "  input 0 in integer\n", "  output 0 out integer\n"})
        EXPECT_NE(host->output().find(line), std::string::npos) << line << host->output();
}

}  // namespace
