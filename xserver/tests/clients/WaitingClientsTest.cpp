// Clients that come while another is served, with the host letting them
// wait: bursts of up to a thousand, from a process of their own, each answered
// in the order its request began and each "/set?" applied once; idle
// connections beside them take no waiting request's place.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ClientScripts.h"
#include "ServedPatch.h"
#include "testing/ClientPrograms.h"

namespace {

using namespace std::chrono_literals;

const char* const switchedOnServer = R"(load xserver
module on Integer
  value 1
module srv XServer
  port PORT
link on.out srv.readInput
)";

struct Burst {
    const char* name;
    int waiting;
    int idle;
};

class WaitingClients : public RealClientTest, public ::testing::WithParamInterface<Burst> {
protected:
    void SetUp() override { requireProgram("python3", python); }

    std::string python;
};

TEST_P(WaitingClients, areEachAnsweredInTheOrderTheirRequestsBegan) {
    const Burst burst = GetParam();
    ServedPatch served(switchedOnServer, "", {"--while-serving", "wait", "--watch", "srv"});
    ASSERT_TRUE(served.ready()) << served.host().errors();
    ClientRun run = runClient(python,
                              {clientScript("waiting_clients.py"), std::to_string(served.port()),
                               std::to_string(burst.waiting), std::to_string(burst.idle)},
                              120s);
    ASSERT_TRUE(run.succeeded()) << run.output << run.errors;
    const std::string all = std::to_string(burst.waiting);
    EXPECT_EQ(run.output, "answered " + all + " of " + all + "\n");

    std::vector<std::string> expected;
    for (int k = 1; k <= burst.waiting; ++k) expected.push_back("srv.int_0 " + std::to_string(k));
    // What "/set?" applied, in order, without the triggers of each request.
    auto appliedOf = [](const ChildProcess::Lines& lines) {
        std::vector<std::string> applied;
        for (const std::string& line : lines)
            if (line.rfind("srv.int_0 ", 0) == 0) applied.push_back(line);
        return applied;
    };
    served.host().waitForOutput(
        [&](const ChildProcess::Lines& lines) { return appliedOf(lines).size() >= expected.size(); }, 10s);
    const std::vector<std::string> applied = appliedOf(served.host().outputLines());
    // The first place where the order differs, rather than a thousand lines.
    const auto differs = std::mismatch(applied.begin(), applied.end(), expected.begin(), expected.end());
    EXPECT_TRUE(differs.first == applied.end() && differs.second == expected.end())
        << applied.size() << " applied of " << expected.size() << "; at " << (differs.first - applied.begin())
        << ": " << (differs.first == applied.end() ? "nothing" : *differs.first) << " in place of "
        << (differs.second == expected.end() ? "nothing" : *differs.second);
}

INSTANTIATE_TEST_SUITE_P(Bursts, WaitingClients,
                         ::testing::Values(Burst{"Seventeen", 17, 0}, Burst{"AHundred", 100, 0},
                                           Burst{"AThousand", 1000, 0}, Burst{"OneBesideSixteenIdle", 1, 16},
                                           Burst{"AHundredBesideFiftyIdle", 100, 50}),
                         [](const ::testing::TestParamInfo<Burst>& info) { return info.param.name; });

}  // namespace
