// A plug-in's declared setting, as the patch file, the console and the
// canvas's sheet meet it.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "testing/TempFolder.h"

namespace {

const std::string smootherPatch = "load " SMOOTHER_PLUGIN
                                  "\n"
                                  "module sm Smoother\n"
                                  "  factor 3\n";

TEST(DeclaredSetting, aSavedValueOutOfRangeIsNamedWithItsLineAndLoadsAsTheDefault) {
    TempFolder folder;
    std::string patch = folder.write("smoother.patch", smootherPatch);
    // A save keeps the line as it was written; the canonical form writes
    // what the module took.
    for (const std::string command : {"save", "format"}) {
        auto host = startPatchHost({command, patch, "-o", folder.path("saved.patch")});
        EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
        EXPECT_NE(host->errors().find(
                      patch + ":3: Smoother factor 3 is outside 0.0 to 1.0: it takes its default 0.5"),
                  std::string::npos)
            << command << ": " << host->errors();
        std::string expected = command == "save" ? "  factor 3\n" : "  factor 0.5\n";
        EXPECT_NE(folder.read("saved.patch").find(expected), std::string::npos)
            << command << ": " << folder.read("saved.patch");
    }
}

TEST(DeclaredSetting, theXServersSavedSettingsAreWarnedOfAsItsLoadRulesTakeThem) {
    const struct {
        const char* entry;
        std::string warning;  // empty: none
    } cases[] = {
        {"htmlRefreshInterval 30001",
         "XServer htmlRefreshInterval 30001 is outside 0 to 30000: it takes its default 0"},
        {"numberOutputValues 0", "XServer numberOutputValues 0 is below 1: it takes its default 1"},
        {"numberOutputValues 250", ""},
        {"port 8080", ""},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        std::string patch =
            folder.write("x.patch", std::string("load xserver\nmodule srv XServer\n  ") + c.entry + "\n");
        auto host = startPatchHost({"save", patch, "-o", folder.path("saved.patch")});
        EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
        if (c.warning.empty())
            EXPECT_EQ(host->errors(), "") << c.entry;
        else
            EXPECT_NE(host->errors().find(patch + ":3: " + c.warning), std::string::npos) << host->errors();
    }
}

TEST(DeclaredSetting, theConsoleShowsTheRangeRefusesAValueBeyondItWithTheReasonAndTakesOneWithin) {
    TempFolder folder;
    std::string patch =
        folder.write("smoother.patch", smootherPatch + "module p Print\nlink sm.out p.real\n");
    auto host = startPatchHost({"run", patch, "--console"});
    host->writeInput(
        "props sm\nprop sm factor 1.5\nprop sm factor 0\nprop sm factr 0.3\nprop sm factor 0.25\nsend sm.in "
        "4\n");
    EXPECT_TRUE(host->waitForLine("factor 0.5  # 0.0 to 1.0", patienceTimeout)) << host->output();
    EXPECT_TRUE(host->waitForLine("p.real 1.0", patienceTimeout)) << host->output() << host->errors();
    host->writeInput("quit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    EXPECT_NE(host->errors().find("console:2: factor takes a real from 0.0 to 1.0, not '1.5'"),
              std::string::npos)
        << host->errors();
    EXPECT_NE(host->errors().find("console:3: sm did not take factor: a factor of 0 never moves"),
              std::string::npos)
        << host->errors();
    EXPECT_NE(host->errors().find("console:4: module 'sm' has no property 'factr' (did you mean 'factor'?)"),
              std::string::npos)
        << host->errors();
}

}  // namespace
