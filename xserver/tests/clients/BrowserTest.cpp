// Headless Chromium as the client, through chromedriver: it renders the page
// of a running patchhost, and presses a button of the demo page.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ClientScripts.h"
#include "ServedPatch.h"
#include "ValuesPatch.h"
#include "testing/ClientPrograms.h"
#include "testing/LoopbackClient.h"
#include "testing/TempFolder.h"

namespace {

using namespace std::chrono_literals;

// Chromium starts slowly on a busy machine, more so beside the sanitizers.
constexpr std::chrono::milliseconds browserTimeout{90000};

class ChromiumClient : public RealClientTest {
protected:
    void SetUp() override {
        requireProgram("python3", python);
        requireProgram("chromium", chromium);
        requireProgram("chromedriver", chromedriver);
    }
    ClientRun drive(const std::string& command, const std::vector<std::string>& arguments) {
        std::vector<std::string> words{clientScript("chromium_page.py"), command, chromedriver, chromium,
                                       profile.root()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return runClient(python, words, browserTimeout);
    }

    std::string python, chromium, chromedriver;
    TempFolder profile;
};

std::string reply(int port, const std::string& request) {
    LoopbackClient client = LoopbackClient::whenListening(port, 10s);
    client.send(request);
    return client.receiveAll(10s).text;
}

TEST_F(ChromiumClient, rendersThePageWithTheValuesThatASetRequestSetJustBefore) {
    ServedPatch served(valuesPatch);
    ASSERT_TRUE(served.ready()) << served.host().errors();
    EXPECT_EQ(reply(served.port(), "GET /set?i3=42&r3=2.5&s3=hello HTTP/1.1\r\n\r\n"), "values set");
    ClientRun run = drive("render", {served.url("/h")});
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
    EXPECT_NE(run.output.find("i0=7 r0=0.250000 s0=patch"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("i3=42 r3=2.500000 s3=hello"), std::string::npos) << run.output;
}

std::string demoPatch() {
    std::ifstream file(SOURCE_DIR "/examples/demo.patch");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST_F(ChromiumClient, aButtonOfTheDemoPageSetsAValueThatTheNextRenderShows) {
    std::string patch = demoPatch();
    const std::string port8080 = "  port 8080\n";
    size_t at = patch.find(port8080);
    ASSERT_NE(at, std::string::npos);
    patch.replace(at, port8080.size(), "  port PORT\n");
    // From the project's root, where the page's relative file name is found.
    ServedPatch served(patch, SOURCE_DIR);
    ASSERT_TRUE(served.ready()) << served.host().errors();
    ClientRun run = drive("press", {served.url("/h"), "r0 = pi", "3.141590"});
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
    EXPECT_EQ(run.output, "shown\n");
    EXPECT_TRUE(served.host().waitForLine("shown.real 3.14159", 10s)) << served.host().output();
    EXPECT_TRUE(served.host().waitForLine("shown.string \"pi\"", 10s)) << served.host().output();
}

}  // namespace
