// Headless Chromium as the client, through chromedriver: it renders the page
// of a running patchhost, and presses a button of the demo page.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "ClientScripts.h"
#include "ServedPatch.h"
#include "ValuesPatch.h"
#include "testing/ChildProcess.h"
#include "testing/ClientPrograms.h"
#include "testing/LoopbackClient.h"
#include "testing/TempFolder.h"
#include "testing/WaitUntil.h"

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

// The demo's patch with "PORT" for its port.
std::string demoPatchOnAnyPort() {
    std::string patch = demoPatch();
    const std::string port8080 = "  port 8080\n";
    size_t at = patch.find(port8080);
    if (at != std::string::npos) patch.replace(at, port8080.size(), "  port PORT\n");
    return patch;
}

TEST_F(ChromiumClient, aButtonOfTheDemoPageSetsAValueThatTheNextRenderShows) {
    // From the project's root, where the page's relative file name is found.
    ServedPatch served(demoPatchOnAnyPort(), SOURCE_DIR);
    ASSERT_TRUE(served.ready()) << served.host().errors();
    // The page shows what "/json?..." gave back, and that the value was set.
    ClientRun run = drive("press", {served.url("/h"), "r0 = pi", "3.14159", "set r0=3.14159&s0=pi"});
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
    EXPECT_EQ(run.output, "shown\n");
    EXPECT_TRUE(served.host().waitForLine("shown.real 3.14159", 10s)) << served.host().output();
    EXPECT_TRUE(served.host().waitForLine("shown.string \"pi\"", 10s)) << served.host().output();
}

// A client that has begun its request and is served meanwhile: the server
// refuses every other connection until the client ends its request, as the
// object's end does.
class HeldServer {
public:
    explicit HeldServer(int port) : port_(port) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!holding_ && std::chrono::steady_clock::now() < end) {
            holder_ = LoopbackClient::whenListening(port_, 10s);
            holder_.send("G");
            holding_ = waitUntil([&] { return !LoopbackClient(port_).connected(); }, 1s);
        }
    }
    ~HeldServer() {
        holder_.send("ET /i HTTP/1.0\r\n\r\n");
        holder_.receiveAll(10s);
    }
    HeldServer(const HeldServer&) = delete;
    HeldServer& operator=(const HeldServer&) = delete;

    bool holding() const { return holding_; }

private:
    int port_;
    LoopbackClient holder_;
    bool holding_ = false;
};

// The page steered by chromium_page.py: each command of it, and its answer.
class SteeredPage {
public:
    SteeredPage(const std::vector<std::string>& arguments, const std::string& python)
        : process_(python, arguments) {}
    // The answer to the command, or what went wrong.
    std::string ask(const std::string& command) {
        process_.writeInput(command + "\n");
        ++answers_;
        if (!process_.waitForOutput([&](const ChildProcess::Lines& lines) { return lines.size() >= answers_; },
                                    browserTimeout))
            return "no answer: " + process_.errors();
        return process_.outputLines()[answers_ - 1];
    }
    bool opened() {
        ++answers_;
        return process_.waitForLine("opened", browserTimeout);
    }
    ChildProcess& process() { return process_; }

private:
    ChildProcess process_;
    size_t answers_ = 0;
};

// Retries of the demo page while another client holds the server: a set
// whose field a newer set has sent meanwhile leaves that field out of its
// retries, so the older value never lands, and a set that gets no reply at
// all says so.
TEST_F(ChromiumClient, theDemoPageLeavesStaleFieldsOutOfItsRetriesAndSaysWhenASetGotNoReply) {
    ServedPatch served(demoPatchOnAnyPort(), SOURCE_DIR);
    ASSERT_TRUE(served.ready()) << served.host().errors();
    SteeredPage page({clientScript("chromium_page.py"), "steer", chromedriver, chromium, profile.root(),
                      served.url("/h")},
                     python);
    ASSERT_TRUE(page.opened()) << page.process().errors();
    {
        HeldServer held(served.port());
        ASSERT_TRUE(held.holding());
        EXPECT_EQ(page.ask("run set('i0=1&r0=1.5'); set('i0=2')"), "ran");
        EXPECT_EQ(page.ask("await-request /json?i0=1&r0=1.5 refused"), "shown");
        EXPECT_EQ(page.ask("await-request /json?i0=2 refused"), "shown");
    }
    EXPECT_EQ(page.ask("await set i0=2"), "shown");
    // The older set's r0 was still its own to send.
    EXPECT_EQ(page.ask("await set i0=1&r0=1.5"), "shown");
    EXPECT_EQ(page.ask("await-request /json?r0=1.5 200"), "shown");
    EXPECT_TRUE(served.host().waitForLine("shown.real 1.5", 10s)) << served.host().output();
    EXPECT_TRUE(served.host().waitForLine("shown.int 2", 10s)) << served.host().output();
    {
        HeldServer held(served.port());
        ASSERT_TRUE(held.holding());
        EXPECT_EQ(page.ask("run set('i1=5')"), "ran");
        EXPECT_EQ(page.ask("await not set: i1=5"), "shown");
    }
    const std::string requests = page.ask("requests");
    EXPECT_EQ(requests.find("i0=1&r0=1.5 200"), std::string::npos) << requests;
    EXPECT_EQ(served.host().output().find("shown.int 1\n"), std::string::npos) << served.host().output();
    page.process().closeInput();
    EXPECT_TRUE(page.process().waitForExit(browserTimeout).has_value());
}

TEST_F(ChromiumClient, fetchesJsonAndSetsValuesThroughJsonFromThePagesScript) {
    ServedPatch served(valuesPatch);
    ASSERT_TRUE(served.ready()) << served.host().errors();
    ClientRun run = drive("fetch", {served.url("/h"), "/json", "/json?i1=5&s1=caf%C3%A9&r1=-0.5"});
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
    const std::string head = "200\tapplication/json\t";
    const std::string inputs =
        "{\"inputs\":{\"int\":[7,0,0,0,0,0,0,0,0,-3],\"real\":[0.25,0,0,0,0,0,0,0,0,0],"
        "\"string\":[\"patch\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"last one\"]}";
    EXPECT_EQ(run.output, head + inputs +
                              ",\"outputs\":{\"int\":[7,0,0,0],\"real\":[0.25,0,0,0],"
                              "\"string\":[\"patch\",\"\",\"\",\"\"]}}\n" +
                              head + inputs +
                              ",\"outputs\":{\"int\":[7,5,0,0],\"real\":[0.25,-0.5,0,0],"
                              "\"string\":[\"patch\",\"caf%C3%A9\",\"\",\"\"]}}\n");
}

// A page that reloads itself every second, as the demo's page once did.
const char* const reloadingPagePatch = R"(load xserver
load JTextTapObj
module on Integer
  value 1
module page JTextTapObj
  fileName ")" SOURCE_DIR R"(/xserver/tests/clients/reloading_page.html"
module srv XServer
  port PORT
  numberOutputValues 3
link on.out page.enabled
link page.text srv.templateText
link on.out srv.readInput
)";

// The server serves one client at a time: while it answers a reload of the
// held page, it refuses a connection that comes, and resets one queued when
// it stopped listening. The other clients try again then, as scripts do, but
// only for a moment, far less than the seconds for which a connection that
// sends nothing would hold a server that took it as its client.
constexpr std::chrono::milliseconds refusalRetryTime{2000};

// curl's exit statuses for a connection refused or reset before any reply:
// it could not connect, its send or receipt failed, or nothing came.
bool refusedBeforeAnyReply(const ClientRun& run) {
    if (!run.status || !WIFEXITED(*run.status) || !run.output.empty()) return false;
    const int code = WEXITSTATUS(*run.status);
    return code == 7 || code == 52 || code == 55 || code == 56;
}

ClientRun curlRetryingRefusals(const std::string& curl, const std::string& url) {
    const auto end = std::chrono::steady_clock::now() + refusalRetryTime;
    for (;;) {
        ClientRun got =
            runClient(curl, {"--silent", "--show-error", "--max-time", "10", "--http0.9", url}, 20s);
        if (!refusedBeforeAnyReply(got) || std::chrono::steady_clock::now() >= end) return got;
    }
}

// A browser that holds a page open keeps connections of its own to the
// server, on which it sends nothing; everyone else still gets in.
TEST_F(ChromiumClient, withAPageHeldOpenCurlAScriptAndASecondBrowserGetIn) {
    std::string curl;
    requireProgram("curl", curl);
    ServedPatch served(reloadingPagePatch);
    ASSERT_TRUE(served.ready()) << served.host().errors();
    ChildProcess holder(python, {clientScript("chromium_page.py"), "hold", chromedriver, chromium,
                                 profile.root(), served.url("/h")});
    ASSERT_TRUE(holder.waitForLine("holding", browserTimeout)) << holder.output() << holder.errors();
    // The second browser comes while curl and the script make their requests.
    TempFolder secondProfile;
    ChildProcess second(python, {clientScript("chromium_page.py"), "render", chromedriver, chromium,
                                 secondProfile.root(), served.url("/h")});

    for (int n = 0; n < 30; ++n) {
        ClientRun got = curlRetryingRefusals(curl, served.url("/i"));
        EXPECT_TRUE(got.succeeded()) << n << ": " << got.errors;
        EXPECT_EQ(got.output, "0,0,0,0,0,0,0,0,0,0") << n;
    }
    ClientRun script = runClient(python,
                                 {clientScript("http_clients.py"), "http.client-new", served.url(""), "30",
                                  std::to_string(refusalRetryTime.count() / 1000.0)},
                                 60s);
    EXPECT_TRUE(script.succeeded()) << script.output << script.errors;

    std::optional<int> rendered = second.waitForExit(browserTimeout);
    EXPECT_TRUE(rendered && WIFEXITED(*rendered) && WEXITSTATUS(*rendered) == 0)
        << second.output() << second.errors();
    EXPECT_NE(second.output().find("XML Server demo"), std::string::npos) << second.output();

    holder.closeInput();
    EXPECT_TRUE(holder.waitForExit(browserTimeout).has_value());
}

}  // namespace
