// A module that holds the host, ends it or runs its thread on a module that
// is gone is named with its class and call, and the run ends as it should.
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>

#include "TestSupport.h"
#include "testing/TempFolder.h"

namespace {

// The run's end waits about 3 s for a stuck module before it gives up.
constexpr std::chrono::milliseconds endBound{8000};

struct Mistake {
    const char* className;
    // What the Integer that sets the module off sends into its "in".
    int value;
    // The watch's line of a module that holds the patch, or null when none may come.
    const char* heldLine;
    // Whether the run ends by itself, without a SIGTERM once the module is in its mistake.
    bool endsByItself;
    // The last line of the run, on stderr.
    const char* endLine;
    int status;
};

void PrintTo(const Mistake& mistake, std::ostream* out) { *out << mistake.className; }

const Mistake mistakes[] = {
    {"Blocks", 1, "m (Blocks) has held the patch for 2 s in engine(in)\n", false,
     "the run did not end in time, still busy in module 'm' (Blocks) in engine(in)", 1},
    {"Joins", 1,
     "m (Joins) has held the patch for 2 s in engine(in); a thread waits for the patch meanwhile: a wait for "
     "a thread of the module's own belongs in a JWaitOutsidePatch\n",
     false, "the run did not end in time, still busy in module 'm' (Joins) in engine(in)", 1},
    {"Sleeps", 1, nullptr, false,
     "the run did not end in time, still busy in module 'm' (Sleeps) in engine(in)", 1},
    {"Spins", 1, nullptr, false,
     "the run did not end in time, still busy in module 'm' (Spins) in the stop of its thread", 1},
    {"Exits", 3000, nullptr, true, "m (Exits) ended the run with exit() in engine(in)", 3},
    {"Trap2", 1, nullptr, false, nullptr, 0},
};

std::string patchOf(const Mistake& mistake) {
    return "load " LIFE_MISTAKES_PLUGIN "\nmodule m " + std::string(mistake.className) +
           "\nmodule on Integer\n  value " + std::to_string(mistake.value) +
           "\nmodule p Print\nlink on.out m.in\nlink m.out p.int\n";
}

class AModuleMistake : public testing::TestWithParam<Mistake> {};

TEST_P(AModuleMistake, isNamedWithItsClassAndCallAndTheRunEndsAsItShould) {
    const Mistake& mistake = GetParam();
    TempFolder folder;
    auto host = startPatchHost({"run", folder.write("mistake.patch", patchOf(mistake))});
    if (!mistake.endsByItself) {
        // Each of the others sends 0 once it is in its mistake.
        const bool there = mistake.heldLine ? host->waitForErrorText(mistake.heldLine, patienceTimeout)
                                            : host->waitForLine("p.int 0", patienceTimeout);
        EXPECT_TRUE(there) << host->errors();
        host->signal(SIGTERM);
    }
    EXPECT_EQ(exitCode(host->waitForExit(endBound)), mistake.status) << host->errors();
    if (mistake.endLine) {
        EXPECT_NE(host->errors().find(mistake.endLine), std::string::npos) << host->errors();
    }
    if (!mistake.heldLine) {
        EXPECT_EQ(host->errors().find("has held the patch"), std::string::npos) << host->errors();
    }
    EXPECT_EQ(host->errors().find("crashed"), std::string::npos) << host->errors();
}

INSTANTIATE_TEST_SUITE_P(OneOfEach, AModuleMistake, testing::ValuesIn(mistakes),
                         [](const testing::TestParamInfo<Mistake>& info) {
                             return std::string(info.param.className);
                         });

TEST(AModuleThatEndsTheRun, stillHasEveryLineItQueuedPrinted) {
    TempFolder folder;
    const Mistake exits = {"Exits", 3000, nullptr, true, nullptr, 3};
    auto host = startPatchHost({"run", folder.write("exits.patch", patchOf(exits))});
    EXPECT_EQ(exitCode(host->waitForExit(endBound)), 3) << host->errors();
    for (int n = 1; n <= 3000; n += 999)
        EXPECT_NE(host->output().find("p.int " + std::to_string(n) + "\n"), std::string::npos) << n;
    EXPECT_NE(host->output().find("p.int 3000\n"), std::string::npos) << host->output().size();
}

}  // namespace
