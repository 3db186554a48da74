// A module that acts on its own starts when the patch runs, with no input to
// set it off, and its thread ends with the module.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "testing/TempFolder.h"

namespace {

// A Ticker whose ticks a Print shows.
const char* const tickingPatch = "load " TICKER_PLUGIN
                                 "\n"
                                 "module t Ticker\n"
                                 "  period 10\n"
                                 "module p Print\n"
                                 "link t.tick p.int\n";

TEST(AModuleOfItsOwn, ticksFromTheStartAndAtTheConsoleAndStopsWhenRemoved) {
    TempFolder folder;
    const std::string patch = folder.write("ticks.patch", tickingPatch);
    auto host = startPatchHost({"run", patch, "--console"}, folder.root());
    EXPECT_TRUE(host->waitForLine("p.int 3", patienceTimeout)) << host->errors();
    host->writeInput("module typed Ticker\n  period 10\nmodule q Print\nlink typed.tick q.int\n");
    EXPECT_TRUE(host->waitForLine("q.int 3", patienceTimeout)) << host->errors();
    host->writeInput("remove t\nremove typed\nquit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    EXPECT_EQ(host->errors(), "");
}

TEST(AModuleOfItsOwn, isNeverStartedByASave) {
    TempFolder folder;
    const std::string patch = folder.write("ticks.patch", tickingPatch);
    auto host = startPatchHost({"save", patch, "-o", folder.path("saved.patch")});
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    EXPECT_EQ(host->output(), "");
}

std::string textOf(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The class from its first line to the first line that holds only "};".
std::string tickerClassIn(const std::string& text) {
    const size_t start = text.find("class Ticker : public JAddObj {");
    const size_t end = text.find("\n};\n", start);
    return start == std::string::npos || end == std::string::npos ? std::string()
                                                                  : text.substr(start, end - start);
}

TEST(AModuleOfItsOwn, isTheTickerOfTheReadmeAsWritten) {
    const std::string plugin = tickerClassIn(textOf(SOURCE_DIR "/host/patchhost/tests/TickerPlugin.cpp"));
    EXPECT_FALSE(plugin.empty());
    EXPECT_EQ(tickerClassIn(textOf(SOURCE_DIR "/README.md")), plugin);
}

}  // namespace
