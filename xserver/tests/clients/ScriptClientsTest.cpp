// The HTTP libraries that scripts use, each for a few hundred requests in a
// row on a machine kept busy: every request gets its reply.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ClientScripts.h"
#include "ServedPatch.h"
#include "ValuesPatch.h"
#include "testing/ClientPrograms.h"

namespace {

using namespace std::chrono_literals;

// Goes to the script as its number of requests and also into the expected output, so the two
// agree.
constexpr int requestCount = 200;
constexpr int busyThreads = 3;

// Threads that keep the processors busy while they live, as other programs
// of a loaded machine do: the server's thread then runs late and in pieces.
class BusyMachine {
public:
    BusyMachine() {
        for (int k = 0; k < busyThreads; ++k)
            spinners_.emplace_back([this] {
                // Each thread counts in a variable of its own and adds to the shared sum once, at
                // its end, so the threads do not wait on each other for one counter.
                unsigned long spins = 0;
                while (!done_.load(std::memory_order_relaxed)) ++spins;
                sink_ += spins;
            });
    }
    // The flag comes first, since the joins would otherwise wait forever. Each thread must be
    // joined before the vector is destroyed, because destroying a running std::thread ends the
    // program.
    ~BusyMachine() {
        done_ = true;
        for (std::thread& spinner : spinners_) spinner.join();
    }

private:
    // A relaxed read is enough in the loop: the flag only ends it and hands over no other data.
    std::atomic<bool> done_{false};
    std::atomic<unsigned long> sink_{0};
    std::vector<std::thread> spinners_;
};

// The client's name has three uses: it selects the library within the script, starts the script's
// output line, and gives the test its name.
struct ScriptClient {
    const char* program;  // python3 or node
    const char* script;
    const char* client;
};

// GoogleTest finds this by its name and prints the client instead of the bytes of the struct.
void PrintTo(const ScriptClient& c, std::ostream* out) { *out << c.client; }

class ScriptClients : public RealClientTest, public ::testing::WithParamInterface<ScriptClient> {
protected:
    void SetUp() override {
        requireProgram(GetParam().program, program);
        if (std::string(GetParam().client) == "requests.Session") requirePythonModule("requests");
    }
    // A missing module fails the test where CI is "true", so that it cannot go unnoticed there,
    // and skips it elsewhere. Either outcome in SetUp keeps the test body from running.
    void requirePythonModule(const std::string& module) {
        ClientRun run = runClient(program, {"-c", "import " + module}, 20s);
        if (run.succeeded()) return;
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true") FAIL() << "the Python module " << module << " is not installed";
        GTEST_SKIP() << "the Python module " << module << " is not installed";
    }

    std::string program;
    // The patch starts when the fixture is constructed, before SetUp, and each test has its own.
    ServedPatch served{valuesPatch};
};

TEST_P(ScriptClients, getEveryReplyOfAFewHundredRequestsOnABusyMachine) {
    ASSERT_TRUE(served.ready()) << served.host().errors();
    const ScriptClient& c = GetParam();
    // Made only after the patch is ready, so the load slows the requests and not the start.
    BusyMachine busy;
    ClientRun run = runClient(
        program, {clientScript(c.script), c.client, served.url(""), std::to_string(requestCount)}, 180s);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
    // For the client "fetch" this is "fetch: 200 of 200": a single lost reply changes the line.
    EXPECT_EQ(run.output, std::string(c.client) + ": " + std::to_string(requestCount) + " of " +
                              std::to_string(requestCount) + "\n");
}

INSTANTIATE_TEST_SUITE_P(PythonAndNode, ScriptClients,
                         ::testing::Values(ScriptClient{"python3", "http_clients.py", "http.client-new"},
                                           ScriptClient{"python3", "http_clients.py", "http.client-reused"},
                                           ScriptClient{"python3", "http_clients.py", "xmlrpc.client"},
                                           ScriptClient{"python3", "http_clients.py", "requests.Session"},
                                           ScriptClient{"node", "node_clients.js", "fetch"},
                                           ScriptClient{"node", "node_clients.js", "http.get"}),
                         [](const ::testing::TestParamInfo<ScriptClient>& info) {
                             // Test names may not hold dots or hyphens, so "http.client-new"
                             // becomes "httpclientnew". The names must still differ from each
                             // other after this.
                             std::string name;
                             // The cast in the loop is needed because std::isalnum is undefined
                             // for a negative char.
                             for (const char* c = info.param.client; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace
