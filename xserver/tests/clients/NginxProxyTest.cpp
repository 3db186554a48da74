// nginx as a reverse proxy in front of the server, as users put one: a
// hundred clients at once through it, and what it makes of the bare replies.
// nginx keeps a client's connection for its keep-alive time after a reply;
// the tests set that time short (the default is 75 s).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include "ServedPatch.h"
#include "ValuesPatch.h"
#include "testing/ChildProcess.h"
#include "testing/ClientPrograms.h"
#include "testing/LoopbackClient.h"
#include "testing/TempFolder.h"

namespace {

using namespace std::chrono_literals;

constexpr int keepAliveSeconds = 1;

// One nginx process, no daemon, every path in its own folder, proxying
// everything to the server's port.
class NginxInFront {
public:
    NginxInFront(const std::string& nginx, int serverPort) : port_(freePort()) {
        const std::string& root = folder_.root();
        std::ofstream config(root + "/nginx.conf");
        config << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
               << "pid " << root << "/nginx.pid;\nerror_log " << root << "/error.log;\n"
               << "events { worker_connections 1024; }\nhttp {\n    access_log off;\n"
               << "    keepalive_timeout " << keepAliveSeconds << "s;\n";
        for (const char* temporary : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            config << "    " << temporary << "_temp_path " << root << "/" << temporary << ";\n";
        config << "    server {\n        listen 127.0.0.1:" << port_ << ";\n"
               << "        location / { proxy_pass http://127.0.0.1:" << serverPort << "; }\n    }\n}\n";
        config.close();
        process_ = std::make_unique<ChildProcess>(
            nginx,
            std::vector<std::string>{"-p", root, "-c", root + "/nginx.conf", "-e", root + "/error.log"});
        ready_ = LoopbackClient::whenListening(port_, 10s).connected();
    }

    bool ready() const { return ready_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    TempFolder folder_;
    int port_;
    std::unique_ptr<ChildProcess> process_;
    bool ready_ = false;
};

class NginxProxy : public RealClientTest {
protected:
    void SetUp() override {
        requireProgram("nginx", nginx);
        requireProgram("ab", ab);
        requireProgram("curl", curl);
    }

    std::string nginx, ab, curl;
};

TEST_F(NginxProxy, passesAHundredClientsAtOnceToAServerThatLetsThemWait) {
    ServedPatch served(valuesPatch, "", {"--while-serving", "wait"});
    ASSERT_TRUE(served.ready()) << served.host().errors();
    NginxInFront proxy(nginx, served.port());
    ASSERT_TRUE(proxy.ready());
    ClientRun run = runClient(ab, {"-n", "2000", "-c", "100", "-s", "10", proxy.url("/json")}, 120s);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("Complete requests: +2000\n"))) << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("Failed requests: +0\n"))) << run.output;
    EXPECT_EQ(run.output.find("Non-2xx"), std::string::npos) << run.output;
}

// The bare text goes on at once as a reply without a status line, and the
// client's connection stays open for the keep-alive time.
TEST_F(NginxProxy, passesABareReplyOnWithoutAStatusLineAndThenHoldsTheConnection) {
    ServedPatch served(valuesPatch);
    ASSERT_TRUE(served.ready()) << served.host().errors();
    NginxInFront proxy(nginx, served.port());
    ASSERT_TRUE(proxy.ready());
    ClientRun strict = runClient(curl, {"-sS", "--max-time", "30", proxy.url("/i")}, 60s);
    EXPECT_FALSE(strict.succeeded());
    EXPECT_NE(strict.errors.find("Received HTTP/0.9 when not allowed"), std::string::npos) << strict.errors;
    ClientRun lenient = runClient(curl, {"-sS", "--http0.9", "--max-time", "30", proxy.url("/i")}, 60s);
    EXPECT_TRUE(lenient.succeeded()) << lenient.errors;
    EXPECT_EQ(lenient.output, "7,0,0,0,0,0,0,0,0,-3");
}

}  // namespace
