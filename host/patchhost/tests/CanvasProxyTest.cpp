// The canvas behind nginx over TLS, under a name, with the README's server
// block: its public origin given, the API and the stream reach it through
// the proxy, and only with the token.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "CanvasSupport.h"
#include "testing/ClientPrograms.h"
#include "testing/WaitUntil.h"

using json = nlohmann::json;

namespace {

// Makes a certificate, starts the host with an https origin, puts nginx before it with the block
// taken from the README, and talks to it with curl. The fixture's folder holds the key, the
// certificate and nginx's configuration. One proxyPort goes into the configuration, the origin and
// curl's name resolution, and the three must agree. The order matters: nginx reads the certificate
// when it starts and needs the canvas's port in its configuration, so both come before it, and
// requests wait until it accepts connections.
const std::string publicName = "board.local";

// The first block of nginx's configuration in the README.
std::string readmeServerBlock() {
    std::ifstream file(SOURCE_DIR "/README.md");
    std::ostringstream text;
    text << file.rdbuf();
    const std::string begin = "```nginx\n";
    size_t at = text.str().find(begin);
    if (at == std::string::npos) return std::string();
    at += begin.size();
    // Takes the text up to the closing fence. Without an opening fence the result is empty, which
    // startNginx's check of the listen line then reports.
    return text.str().substr(at, text.str().find("```", at) - at);
}

class CanvasProxy : public RealClientTest {
protected:
    // The paths stored here are the programs that the helpers below run.
    void SetUp() override {
        requireProgram("nginx", nginx);
        requireProgram("openssl", openssl);
        requireProgram("curl", curl);
    }

    // A certificate of the public name, made here.
    bool makeCertificate() {
        // The certificate signs itself, so the same file serves nginx as its certificate and curl
        // as the authority to trust. The key has no passphrase, as nginx could not ask for one
        // here. The name stands in subjectAltName too, where TLS clients look for it.
        ClientRun made = runClient(openssl,
                                   {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                    "/CN=" + publicName, "-addext", "subjectAltName=DNS:" + publicName,
                                    "-keyout", folder.path("board.key"), "-out", folder.path("board.crt")},
                                   patienceTimeout);
        EXPECT_TRUE(made.succeeded()) << made.errors;
        // A gtest ASSERT works only in functions that return void, so the result is returned for
        // the test to assert on.
        return made.succeeded();
    }

    // nginx in the foreground, one process, everything in the test's folder,
    // around the README's server block on proxyPort and the canvas's port.
    std::unique_ptr<ChildProcess> startNginx(int canvasPort) {
        std::string server = readmeServerBlock();
        // Fails clearly when the README's block no longer has the line that the next step
        // replaces; otherwise nginx would be left on port 443, which ordinary users often may not
        // open.
        EXPECT_NE(server.find("listen 443 ssl;"), std::string::npos) << server;
        server =
            replaced(server, "listen 443 ssl;", "listen 127.0.0.1:" + std::to_string(proxyPort) + " ssl;");
        server = replaced(server, "/etc/ssl/board.local.crt", folder.path("board.crt"));
        server = replaced(server, "/etc/ssl/board.local.key", folder.path("board.key"));
        server = replaced(server, "127.0.0.1:8090", "127.0.0.1:" + std::to_string(canvasPort));
        // nginx's built-in folders for temporary files may not be writable for the user who runs
        // the tests, so each kind gets a path in the test's folder.
        std::string temporary;
        for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            temporary += std::string("  ") + kind + "_temp_path " + folder.path(kind) + ";\n";
        // Without a daemon or a master process, nginx stays the very process that ChildProcess
        // started, and its log goes to the error output that the test prints.
        folder.write("nginx.conf", "daemon off;\nmaster_process off;\npid " + folder.path("nginx.pid") +
                                       ";\nerror_log stderr;\nevents {}\nhttp {\n  access_log off;\n" +
                                       temporary + server + "}\n");
        // The -e option sends to stderr also what nginx reports before it has read the error_log
        // line of its configuration.
        return std::make_unique<ChildProcess>(
            nginx,
            std::vector<std::string>{"-e", "stderr", "-p", folder.root(), "-c", folder.path("nginx.conf")});
    }

    // curl through the proxy by the public name; -w adds the status.
    ClientRun viaProxy(const std::vector<std::string>& more) {
        // --resolve leads the public name to loopback without DNS, while the TLS check and the
        // Host header still use the name. The line break before the status puts it on a line of
        // its own after the body, where statusOf finds it.
        std::vector<std::string> arguments = {"-sS",
                                              "--cacert",
                                              folder.path("board.crt"),
                                              "--resolve",
                                              publicName + ":" + std::to_string(proxyPort) + ":127.0.0.1",
                                              "-w",
                                              "\n%{http_code}"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return runClient(curl, arguments, patienceTimeout);
    }

    // The port is part of the origin because it is not 443. The host is started with this same
    // text and gets it again in the edit's Origin header.
    std::string origin() const { return "https://" + publicName + ":" + std::to_string(proxyPort); }

    std::string nginx, openssl, curl;
    TempFolder folder;
    int proxyPort = freePort();
};

// The status that viaProxy's -w put on the last line.
int statusOf(const ClientRun& run) { return std::atoi(run.output.c_str() + run.output.rfind('\n') + 1); }

TEST_F(CanvasProxy, theReadmesNginxServesTheCanvasUnderItsNameOverTlsWithItsToken) {
    ASSERT_TRUE(makeCertificate());
    CanvasHost host(smallCanvasPatch, {"--canvas-origin", origin()});
    ASSERT_TRUE(host.started()) << host.process().errors();
    ASSERT_FALSE(host.token().empty()) << "behind a proxy every client is on loopback";
    EXPECT_TRUE(host.process().waitForErrorText("canvas: " + origin() + "/?token=" + host.token() + "\n",
                                                patienceTimeout))
        << host.process().errors();
    std::unique_ptr<ChildProcess> proxy = startNginx(host.port());
    // The process exists before it listens, so connections are tried until one succeeds.
    ASSERT_TRUE(waitUntil([&] { return LoopbackClient(proxyPort).connected(); }, patienceTimeout))
        << proxy->errors();

    const std::string bearer = "Authorization: Bearer " + host.token();
    ClientRun patch = viaProxy({"-H", bearer, origin() + "/api/patch"});
    ASSERT_EQ(statusOf(patch), 200) << patch.output << patch.errors << proxy->errors();
    // The body ends at the last line break; the status that follows it is not JSON and is cut off.
    EXPECT_EQ(json::parse(patch.output.substr(0, patch.output.rfind('\n')))["modules"].size(), 3u);

    // As the page sends an edit: from its own origin, with the cookie.
    ClientRun session = viaProxy({"-X", "POST", "-H", bearer, "-D", "-", origin() + "/api/session"});
    EXPECT_NE(session.output.find("; Secure"), std::string::npos) << session.output;
    // The cookie's name carries the canvas's own port, not the proxy's.
    const std::string cookie = "Cookie: canvas-token-" + std::to_string(host.port()) + "=" + host.token();
    const std::string move = R"({"op": "move", "module": "n", "x": 300, "y": 300})";
    ClientRun moved =
        viaProxy({"-H", cookie, "-H", "Origin: " + origin(), "-H", "Content-Type: application/json",
                  "--data-binary", move, origin() + "/api/edit"});
    EXPECT_EQ(statusOf(moved), 200) << moved.output << moved.errors;
    // Read straight from the host, past the proxy, to show that the edit arrived there.
    EXPECT_EQ(host.shape()["modules"]["n"]["x"], 300);

    // Without a token the API refuses, but the page itself is served.
    ClientRun bare = viaProxy({origin() + "/api/patch"});
    EXPECT_EQ(statusOf(bare), 403) << bare.output;
    ClientRun page = viaProxy({origin() + "/"});
    EXPECT_EQ(statusOf(page), 200) << page.output;

    // The stream comes through as it is sent.
    ChildProcess stream(curl, {"-sSN", "--cacert", folder.path("board.crt"), "--resolve",
                               publicName + ":" + std::to_string(proxyPort) + ":127.0.0.1", "-H", bearer,
                               "-H", "Accept: text/event-stream", origin() + "/api/events"});
    // curl is still running while this waits, so the line has to come through nginx before the
    // response ends. The -N option keeps curl from holding it back in a buffer.
    EXPECT_TRUE(stream.waitForOutput(
        [](const ChildProcess::Lines& lines) {
            // In an event stream a line that starts with a colon is a comment, so this one shows
            // the stream open without being an event.
            return std::find(lines.begin(), lines.end(), ": open") != lines.end();
        },
        patienceTimeout))
        << stream.output() << stream.errors();
}

}  // namespace
