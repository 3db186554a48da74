// Python's standard XML-RPC client calls a method through "/x".
#include <gtest/gtest.h>

#include "ClientScripts.h"
#include "ServedPatch.h"
#include "ValuesPatch.h"
#include "testing/ClientPrograms.h"

namespace {

using namespace std::chrono_literals;

class XmlRpcClient : public RealClientTest {
protected:
    void SetUp() override { requireProgram("python3", python); }

    std::string python;
    // Constructed with the fixture, so the patch is already started when SetUp looks for Python.
    ServedPatch served{valuesPatch};
};

TEST_F(XmlRpcClient, aMethodCalledThroughXGivesTheEmptyString) {
    ASSERT_TRUE(served.ready()) << served.host().errors();
    ClientRun run = runClient(python, {clientScript("xmlrpc_call.py"), served.url("/x")}, 20s);
    EXPECT_TRUE(run.succeeded()) << run.errors;
    // The two quotes are how Python writes an empty string, so a script that printed nothing at
    // all would not pass.
    EXPECT_EQ(run.output, "''\n");
}

}  // namespace
