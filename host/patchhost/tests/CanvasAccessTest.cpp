// Who may use the canvas: beyond loopback only those with the token that it
// printed in its address, and a stream of events only for a script.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <csignal>

#include "CanvasSupport.h"

using json = nlohmann::json;

namespace {

// The status line and headers of the reply to the request, once its head
// has come; the connection closes when it returns, so that a stream's
// reply is not waited on to its end.
std::string replyHead(int port, const std::string& request) {
    // A plain socket is used so that the request goes out byte for byte as given, even with a body
    // that is announced and never sent.
    LoopbackClient client(port);
    client.send(request);
    std::string text;
    char buffer[4096];
    // The whole text is searched after each read, so a blank line split between two reads is still
    // found.
    while (text.find("\r\n\r\n") == std::string::npos) {
        pollfd ready{client.handle(), POLLIN, 0};
        // The patience applies to each wait and not to the sum of them. On a timeout or an error
        // the loop ends, and the caller gets whatever has come, which may be nothing.
        if (::poll(&ready, 1, static_cast<int>(patienceTimeout.count())) <= 0) break;
        ssize_t got = ::recv(client.handle(), buffer, sizeof buffer, 0);
        // Zero means that the host closed the connection, and a negative count that the read
        // failed; neither brings more text.
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    // The last read may have taken in the start of the body as well, so the text can run past the
    // head.
    return text;
}

// For "HTTP/1.1 403 Forbidden" the text after the first space is "403 Forbidden", and atoi stops
// at the next space and gives 403. A reply that never came gives -1, which equals no expected
// status.
int statusOf(const std::string& head) {
    size_t space = head.find(' ');
    return space == std::string::npos ? -1 : std::atoi(head.c_str() + space + 1);
}

// A canvas bound beyond loopback, reached through 127.0.0.1 and 127.0.0.2.
class CanvasBeyondLoopback : public testing::Test {
protected:
    // Port 0 lets the system choose a free port, which host.port() then tells. The fixture is
    // built anew for each test, so each has a host and a token of its own.
    CanvasHost host{smallCanvasPatch, {"--canvas", "0.0.0.0:0"}};
};

TEST_F(CanvasBeyondLoopback, printsATokenInItsAddressAndKeepsItOutOfTheLog) {
    ASSERT_TRUE(host.started()) << host.process().errors();
    EXPECT_EQ(host.token().size(), 48u) << host.process().errors();
    EXPECT_EQ(host.token().find_first_not_of("0123456789abcdef"), std::string::npos) << host.token();
    // The stream is part of the API, so on this host it is opened with the token.
    EventStream stream(host.port(), host.token());
    // The line with the address must have come before the token's absence means anything; an empty
    // stream would pass the next check too.
    ASSERT_TRUE(stream.waitFor("log", "canvas: http://0.0.0.0:", patienceTimeout)) << stream.text();
    EXPECT_EQ(stream.text().find(host.token()), std::string::npos) << "every tab is given the log";
}

// Every way of passing the token is tried on a read and on an edit, and the position of module n
// shows whether the edit took effect: it stands at x 20 and the edit asks for 500.
TEST_F(CanvasBeyondLoopback, servesTheApiOnlyWithItsTokenAndARefusalChangesNothing) {
    ASSERT_TRUE(host.started()) << host.process().errors();
    const std::string token = host.token();
    std::string otherToken = token;
    // The wrong token has the right length and differs in its last digit alone: a final 0 becomes
    // 1, and any other digit becomes 0. A comparison that stopped early would let it through.
    otherToken.back() = otherToken.back() == '0' ? '1' : '0';
    // The cookie's name carries the port, so the right token under the name for port 1 counts as
    // none.
    const std::string cookie = "canvas-token-" + std::to_string(host.port());
    struct Case {
        const char* name;
        const char* address;
        httplib::Headers headers;
        std::string query;
        int status;
    };
    // The first five cases are refused and the last five accepted. The cookie case puts another
    // cookie in front, so the host has to find its own among several.
    const Case cases[] = {
        {"none", "127.0.0.1", {}, "", 403},
        {"none from another address", "127.0.0.2", {}, "", 403},
        {"another token", "127.0.0.2", {{"Authorization", "Bearer " + otherToken}}, "", 403},
        {"a shorter token", "127.0.0.2", {{"Authorization", "Bearer " + token.substr(1)}}, "", 403},
        {"the cookie of another port", "127.0.0.2", {{"Cookie", "canvas-token-1=" + token}}, "", 403},
        {"Bearer", "127.0.0.2", {{"Authorization", "Bearer " + token}}, "", 200},
        {"token", "127.0.0.2", {{"Authorization", "token " + token}}, "", 200},
        {"a scheme in another case", "127.0.0.2", {{"Authorization", "bearer " + token}}, "", 200},
        {"query", "127.0.0.2", {}, "?token=" + token, 200},
        {"cookie", "127.0.0.2", {{"Cookie", "theme=dark; " + cookie + "=" + token}}, "", 200},
    };
    for (const Case& c : cases) {
        // A client for each case keeps a connection or a header of one case from helping the next.
        httplib::Client client(c.address, host.port());
        client.set_read_timeout(patienceTimeout);
        httplib::Result patch = client.Get(("/api/patch" + c.query).c_str(), c.headers);
        ASSERT_TRUE(patch) << c.name;
        EXPECT_EQ(patch->status, c.status) << c.name << ": " << patch->body;
        const json move = {{"op", "move"}, {"module", "n"}, {"x", 500}, {"y", 500}};
        httplib::Result moved =
            client.Post(("/api/edit" + c.query).c_str(), c.headers, move.dump(), "application/json");
        ASSERT_TRUE(moved) << c.name;
        EXPECT_EQ(moved->status, c.status) << c.name << ": " << moved->body;
        if (c.status == 403) {
            EXPECT_EQ(json::parse(moved->body)["error"],
                      "the canvas asks for its token: open the address with ?token= that patchhost printed");
        }
        EXPECT_EQ(host.shape()["modules"]["n"]["x"], c.status == 200 ? 500 : 20) << c.name;
        // Puts n back. Without this, the check for 500 in the next accepted case would pass even
        // if its move did nothing.
        ASSERT_EQ(host.edit({{"op", "move"}, {"module", "n"}, {"x", 20}, {"y", 20}}), 200);
    }
    // This client sends no token: the page itself must load before its script can present one.
    httplib::Client client("127.0.0.2", host.port());
    httplib::Result page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200) << "the page's files are the same for everyone";
    // The page may be opened with the token in its address, and this header keeps the browser from
    // passing that address on as the referrer.
    EXPECT_EQ(page->get_header_value("Referrer-Policy"), "no-referrer");
}

TEST_F(CanvasBeyondLoopback, givesTheTokenAsACookieOfItsPortForTheApiOnly) {
    ASSERT_TRUE(host.started()) << host.process().errors();
    httplib::Client client("127.0.0.2", host.port());
    // The first request goes without a token and must get neither the session nor a cookie.
    httplib::Result refused = client.Post("/api/session");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_FALSE(refused->has_header("Set-Cookie"));
    // From here on, the same client sends the token as a Bearer header with each request.
    client.set_bearer_token_auth(host.token().c_str());
    httplib::Result given = client.Post("/api/session");
    ASSERT_TRUE(given);
    EXPECT_EQ(given->status, 200) << given->body;
    // The whole header is compared, so a lost attribute fails the test. Path=/api/ limits the
    // cookie to the API, HttpOnly hides it from scripts, and SameSite=Strict keeps it off requests
    // made by other sites. Browsers share cookies between the ports of one address, hence the port
    // in the name.
    EXPECT_EQ(given->get_header_value("Set-Cookie"), "canvas-token-" + std::to_string(host.port()) + "=" +
                                                         host.token() +
                                                         "; Path=/api/; HttpOnly; SameSite=Strict");
}

TEST_F(CanvasBeyondLoopback, refusesOnARequestsHeadBeforeItsBodyComes) {
    ASSERT_TRUE(host.started()) << host.process().errors();
    struct Case {
        std::string fields;
        int status;
    };
    // The first request lacks the token and is refused for that, whatever its length. The second
    // has the token and is refused for the announced length of 20000000 bytes.
    const Case cases[] = {
        {"Content-Length: 60000\r\n", 403},
        {"Authorization: Bearer " + host.token() + "\r\nContent-Length: 20000000\r\n", 413},
    };
    for (const Case& c : cases) {
        // The body never comes: the answer may not wait for it.
        const std::string head = "POST /api/edit HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(host.port()) +
                                 "\r\nContent-Type: application/json\r\n" + c.fields + "\r\n";
        // A host that waited for the body would send nothing within the patience, and the status
        // would be -1.
        EXPECT_EQ(statusOf(replyHead(host.port(), head)), c.status) << c.fields;
    }
}

TEST(CanvasAccess, asksForATokenBeyondLoopbackOrWhenAskedTo) {
    struct Case {
        std::vector<std::string> arguments;
        bool asksForToken;
    };
    const Case cases[] = {
        {{"--canvas", "127.0.0.1:0"}, false},
        {{"--canvas", "127.0.0.2:0"}, false},
        {{"--canvas", "0.0.0.0:0"}, true},
        {{"--canvas", "127.0.0.1:0", "--canvas-token"}, true},
        {{"--canvas", "127.0.0.1:0", "--canvas-origin", "https://board.local"}, true},
    };
    // The loop reads the address from the second argument, so each case must begin with --canvas
    // and its address.
    for (const Case& c : cases) {
        CanvasHost host(smallCanvasPatch, c.arguments);
        ASSERT_TRUE(host.started()) << c.arguments[1] << ": " << host.process().errors();
        EXPECT_EQ(!host.token().empty(), c.asksForToken) << c.arguments.back();
        std::string address = c.arguments[1].substr(0, c.arguments[1].find(':'));
        httplib::Client bare(address == "0.0.0.0" ? "127.0.0.1" : address, host.port());
        httplib::Result patch = bare.Get("/api/patch");
        ASSERT_TRUE(patch) << c.arguments.back();
        EXPECT_EQ(patch->status, c.asksForToken ? 403 : 200) << c.arguments.back();
    }
}

TEST(CanvasAccess, takesItsTokenFromAFileThatOnlyItsOwnerMayRead) {
    const std::string token = "a-token-kept-for-a-service_1";
    struct Case {
        mode_t mode;
        std::string text;
        const char* refusal;  // null when the canvas starts with it
    };
    // 0640 lets the group read and 0604 lets everyone else; either is refused although the token
    // in the file is good. "short" has 5 characters where 16 are needed, while the two-words text
    // has 20 and fails for its spaces. The newline at the end may be there or not.
    const Case cases[] = {
        {0600, token + "\n", nullptr},
        {0400, token, nullptr},
        {0640, token + "\n", "may be read by others: chmod 600 "},
        {0604, token + "\n", "may be read by others: chmod 600 "},
        {0600, "short\n", "does not hold a token: 16 to 256 letters, digits"},
        {0600, "two words in a token\n", "does not hold a token"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string file = folder.write("token", c.text);
        // The mode is set after the text is written, since 0400 would not let the file be written
        // and the umask could change a mode given at creation.
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (!c.refusal) {
            CanvasHost host(smallCanvasPatch, {"--canvas-token-file", file});
            ASSERT_TRUE(host.started()) << host.process().errors();
            EXPECT_EQ(host.token(), token);
            // The token is good for requests as well as being printed: the patch comes back with
            // its three modules.
            EXPECT_EQ(host.get("/api/patch")["modules"].size(), 3u);
            continue;
        }
        // This host is expected to end by itself, so it is started directly and not through
        // CanvasHost, whose started() waits on a canvas.
        std::unique_ptr<ChildProcess> edit =
            startPatchHost({"edit", folder.write("p.patch", smallCanvasPatch), "--canvas", "127.0.0.1:0",
                            "--canvas-token-file", file},
                           folder.root());
        EXPECT_EQ(exitCode(edit->waitForExit(patienceTimeout)), 1) << c.text;
        EXPECT_NE(edit->errors().find("canvas: the token file " + file + " "), std::string::npos)
            << edit->errors();
        EXPECT_NE(edit->errors().find(c.refusal), std::string::npos) << edit->errors();
        // This matters for the two files with loose modes, which do hold the token; the others do
        // not contain it at all.
        EXPECT_EQ(edit->errors().find(token), std::string::npos)
            << "no token is printed from a file others read";
    }
}

TEST(CanvasStream, isServedToAScriptThatAsksForItAndNotToANavigation) {
    CanvasHost host(smallCanvasPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    struct Case {
        const char* headers;
        int status;
    };
    const Case cases[] = {
        {"Accept: text/event-stream\r\n", 200},
        {"Accept: text/event-stream\r\nSec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: cors\r\n", 200},
        // The address bar, a bookmark or a redirect that another program opened.
        {"Accept: text/html,*/*;q=0.8\r\nSec-Fetch-Site: none\r\nSec-Fetch-Mode: navigate\r\n", 403},
        {"Accept: text/event-stream\r\nSec-Fetch-Site: none\r\nSec-Fetch-Mode: navigate\r\n", 403},
        {"Accept: */*\r\n", 406},
        {"", 406},
    };
    for (const Case& c : cases) {
        const std::string request =
            "GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(host.port()) + "\r\n" +
            c.headers + "\r\n";
        std::string head = replyHead(host.port(), request);
        EXPECT_EQ(statusOf(head), c.status) << c.headers << head;
    }
}

}  // namespace
