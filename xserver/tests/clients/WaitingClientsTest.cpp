// Clients that come while another is served, with the host letting them
// wait: bursts of up to a thousand, from a process of their own, each answered
// in the order its request began and each "/set?" applied once; idle
// connections beside them take no waiting request's place.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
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

// The soft limit of open files of a running process, as the kernel shows it.
std::string openFilesLimitOf(pid_t pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line))
        if (line.rfind("Max open files", 0) == 0) {
            std::istringstream words(line.substr(std::strlen("Max open files")));
            std::string soft;
            words >> soft;
            return soft;
        }
    return "";
}

std::string hardOpenFilesLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_max == RLIM_INFINITY ? "unlimited" : std::to_string(limit.rlim_max);
}

struct Burst {
    const char* name;
    int waiting;
    int idle;
};

// By name, in the test's name and its failure: not as the bytes of the struct.
void PrintTo(const Burst& burst, std::ostream* out) { *out << burst.name; }

// The host starts with a soft limit of open files below what a thousand
// waiting clients need (the common default is 1024); it raises it itself.
class WaitingClients : public RealClientTest, public ::testing::WithParamInterface<Burst> {
protected:
    void SetUp() override {
        requireProgram("python3", python);
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        rlimit lowered = saved;
        lowered.rlim_cur = std::min<rlim_t>(saved.rlim_max, 512);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }
    void TearDown() override { ::setrlimit(RLIMIT_NOFILE, &saved); }

    std::string python;
    rlimit saved{};
};

TEST_P(WaitingClients, areEachAnsweredInTheOrderTheirRequestsBegan) {
    const Burst burst = GetParam();
    ServedPatch served(switchedOnServer, "", {"--while-serving", "wait", "--watch", "srv"});
    ASSERT_TRUE(served.ready()) << served.host().errors();
    EXPECT_EQ(openFilesLimitOf(served.host().pid()), hardOpenFilesLimit());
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
        [&](const ChildProcess::Lines& lines) { return appliedOf(lines).size() >= expected.size(); }, 60s);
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
