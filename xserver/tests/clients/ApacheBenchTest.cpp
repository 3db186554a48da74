// ApacheBench as the client: 8, 32 and 100 clients at once against a server whose
// host lets a connection that comes while another client is served wait.
#include <gtest/gtest.h>

#include <regex>

#include "ServedPatch.h"
#include "ValuesPatch.h"
#include "testing/ClientPrograms.h"

namespace {

using namespace std::chrono_literals;

class ApacheBench : public RealClientTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { requireProgram("ab", ab); }

    std::string ab;
};

TEST_P(ApacheBench, clientsAtOnceGetEveryReplyWhenTheHostWaitsWhileServing) {
    const std::string concurrency = std::to_string(GetParam());
    ServedPatch served(valuesPatch, "", {"--while-serving", "wait"});
    ASSERT_TRUE(served.ready()) << served.host().errors();
    ClientRun run = runClient(ab, {"-n", "1000", "-c", concurrency, "-s", "10", served.url("/json")}, 60s);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("Complete requests: +1000\n"))) << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("Failed requests: +0\n"))) << run.output;
    EXPECT_EQ(run.output.find("Non-2xx"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Concurrency, ApacheBench, ::testing::Values(8, 32, 100));

}  // namespace
