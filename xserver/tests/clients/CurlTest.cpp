// curl as the client: the bare lists over HTTP/0.9 and the page over HTTP/1.1,
// byte for byte as curl hands them on.
#include <gtest/gtest.h>

#include "ServedPatch.h"
#include "ValuesPatch.h"
#include "testing/ClientPrograms.h"

namespace {

using namespace std::chrono_literals;

class CurlClient : public RealClientTest {
protected:
    void SetUp() override { requireProgram("curl", curl); }
    // What curl writes for the path, on its first try: the server listens
    // from the moment it says where, and again before a reply has ended.
    ClientRun fetch(const std::string& option, const std::string& path) {
        return runClient(curl, {"--silent", "--show-error", option, "--max-time", "10", served.url(path)},
                         20s);
    }

    std::string curl;
    ServedPatch served{valuesPatch};
};

TEST_F(CurlClient, getsEveryListAndThePageByteForByte) {
    ASSERT_TRUE(served.ready()) << served.host().errors();
    using namespace servedValues;
    const std::string pageReply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size()) +
                                  "\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n" + page;
    const struct {
        const char* option;
        const char* path;
        std::string reply;
    } cases[] = {
        {"--http0.9", "/i", integers},  {"--http0.9", "/r", reals},
        {"--http0.9", "/s", strings},   {"--http0.9", "/a", integers + "," + reals + "," + strings},
        {"--include", "/h", pageReply},
    };
    for (const auto& c : cases) {
        ClientRun run = fetch(c.option, c.path);
        EXPECT_TRUE(run.succeeded()) << c.path << ": " << run.errors;
        EXPECT_EQ(run.output, c.reply) << c.path;
    }
}

}  // namespace
