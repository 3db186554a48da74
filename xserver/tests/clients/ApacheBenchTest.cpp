// ApacheBench as the client: eight clients at once against a server whose
// host lets a connection that comes while another client is served wait.
#include <gtest/gtest.h>

#include <regex>

#include "ServedPatch.h"
#include "ValuesPatch.h"
#include "testing/ClientPrograms.h"

namespace {

using namespace std::chrono_literals;

class ApacheBench : public RealClientTest {
protected:
    void SetUp() override { requireProgram("ab", ab); }

    std::string ab;
};

TEST_F(ApacheBench, eightClientsAtOnceGetEveryReplyWhenTheHostWaitsWhileServing) {
    ServedPatch served(valuesPatch, "", {"--while-serving", "wait"});
    ASSERT_TRUE(served.ready()) << served.host().errors();
    ClientRun run = runClient(ab, {"-n", "400", "-c", "8", "-s", "10", served.url("/json")}, 60s);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("Complete requests: +400\n"))) << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("Failed requests: +0\n"))) << run.output;
    EXPECT_EQ(run.output.find("Non-2xx"), std::string::npos) << run.output;
}

}  // namespace
