// PHP's file_get_contents as the client: a bare reply is a failure to it,
// whose warning holds the text; /json is an ordinary reply.
#include <gtest/gtest.h>

#include "ClientScripts.h"
#include "ServedPatch.h"
#include "ValuesPatch.h"
#include "testing/ClientPrograms.h"

namespace {

using namespace std::chrono_literals;

class PhpClient : public RealClientTest {
protected:
    void SetUp() override { requireProgram("php", php); }
    ClientRun get(const std::string& path) {
        return runClient(php, {clientScript("php_get.php"), served.url(path)}, 20s);
    }

    std::string php;
    ServedPatch served{valuesPatch};
};

TEST_F(PhpClient, getsFalseWithTheBareTextInItsWarningAndJsonAsItIs) {
    ASSERT_TRUE(served.ready()) << served.host().errors();
    ClientRun bare = get("/i");
    ASSERT_TRUE(bare.succeeded()) << bare.errors;
    EXPECT_EQ(bare.output, "false\nfile_get_contents(" + served.url("/i") +
                               "): Failed to open stream: HTTP request failed! " + servedValues::integers +
                               "\n");
    ClientRun json = get("/json");
    ASSERT_TRUE(json.succeeded()) << json.errors;
    EXPECT_EQ(json.output.rfind("{\"inputs\":{\"int\":[7,", 0), 0u) << json.output;
    EXPECT_NE(json.output.find("\nno warning\n"), std::string::npos) << json.output;
}

}  // namespace
