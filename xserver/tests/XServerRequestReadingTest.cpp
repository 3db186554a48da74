// How the server reads a request before it answers: in chunks split
// anywhere, without a version on its request line, longer than the part it
// keeps, and cut off before its end.
#include <ostream>

#include "XServerServerFixture.h"
#include "testing/HostOnlyCalls.h"
#include "text/RequestReading.h"

namespace {

// The length of the request's part that the server reads: up to the second
// line break in a row. Bytes after it reach a server that has answered.
size_t requestEnd(const std::string& request) {
    size_t end = 1;
    while (end < request.size() && !xservertext::requestComplete(request.substr(0, end))) ++end;
    return end;
}

// The request is ended, and the server has taken every byte sent so far, once
// it has fired requestTrigger for them.
class XServerRequestReading : public XServerServer {
protected:
    // The reply to the request sent in two parts, the second after the server
    // has received the first.
    std::string replyToSplit(const std::string& request, size_t splitAt) {
        recorder.clear();
        LoopbackClient client = LoopbackClient::whenListening(port, defaultTimeout);
        client.send(request.substr(0, splitAt));
        EXPECT_TRUE(recorder.waitForCount(1, defaultTimeout)) << splitAt;
        client.send(request.substr(splitAt));
        return client.receiveAll(defaultTimeout).text;
    }
    // The reply to the request sent one byte per chunk, up to its end.
    std::string replyToBytes(const std::string& request) {
        recorder.clear();
        LoopbackClient client = LoopbackClient::whenListening(port, defaultTimeout);
        for (size_t n = 0; n < requestEnd(request); ++n) {
            client.send(request.substr(n, 1));
            EXPECT_TRUE(recorder.waitForCount(n + 1, defaultTimeout)) << n;
        }
        return client.receiveAll(defaultTimeout).text;
    }
    std::string outputString(int index) {
        std::lock_guard<JCriticalSection> hold(server->valueLock);
        return server->outputStrings[index].str();
    }
};

}  // namespace

TEST_F(XServerRequestReading, aRequestSplitAnywhereGetsTheWholeReply) {
    JPatch::send(*server, firstIntInput, 4);
    JPatch::send(*server, templateInput, std::string("page"));
    const std::string page =
        "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nContent-Type: text/html\r\nConnection: close\r\n\r\npage";
    const struct {
        std::string request;
        std::string reply;
        std::string storedS0;  // what "/set?" leaves in string value 0
    } cases[] = {
        {"GET /i HTTP/1.0\r\nHost: a b\r\n\r\n", "4,0,0,0,0,0,0,0,0,0", ""},
        {"GET /h HTTP/1.1\r\nUser-Agent: x y z\r\n\r\n", page, ""},
        {"GET /set?s0=split HTTP/1.1\r\nAccept: */*\r\n\r\n", "values set", "split"},
        {"GET /s HTTP/1.0\n\n", ",,,,,,,,,", "split"},
    };
    start();
    for (const auto& c : cases) {
        for (size_t at = 1; at < requestEnd(c.request); ++at) {
            EXPECT_EQ(replyToSplit(c.request, at), c.reply) << c.request << " split at " << at;
            EXPECT_EQ(outputString(0), c.storedS0) << c.request << " split at " << at;
        }
        EXPECT_EQ(replyToBytes(c.request), c.reply) << c.request << " byte by byte";
    }
}

TEST_F(XServerRequestReading, aRequestLineWithoutAVersionRoutesAsItsVersionedForm) {
    JPatch::send(*server, firstIntInput, 7);
    JPatch::send(*server, templateInput, std::string("p"));
    start();
    EXPECT_EQ(servertest::replyTo(port, "GET /i\r\n\r\n"), "7,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(servertest::replyTo(port, "GET /set?s0=abc\r\n\r\n"), "values set");
    EXPECT_EQ(outputString(0), "abc");
    EXPECT_EQ(
        servertest::replyTo(port, "GET /h\n\n"),
        "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Type: text/html\r\nConnection: close\r\n\r\np");
}

TEST_F(XServerRequestReading, aLongRequestIsAnsweredAtOnceAsAShortOne) {
    // A client that waited for the server's receive timeout would get nothing
    // within its own, shorter one.
    socketSettings().clientTimeoutSeconds = 60;
    JPatch::send(*server, firstIntInput, 5);
    start();
    const std::string cookie = "Cookie: " + std::string(6000, 'c') + "\r\n";
    for (const std::string& request : {"GET /i HTTP/1.1\r\n" + cookie + "\r\n",
                                       "GET /i HTTP/1.1\r\nHost: 127.0.0.1\r\n" + cookie + "\r\n"}) {
        LoopbackClient client = LoopbackClient::whenListening(port, defaultTimeout);
        client.send(request);
        EXPECT_EQ(client.receiveAll(defaultTimeout).text, "5,0,0,0,0,0,0,0,0,0");
    }
    server->endServerThread();
    socketSettings().clientTimeoutSeconds = 5;
}

namespace {

// How a "/set?" request that stops before its end is cut off.
enum class CutBy { timeout, stop, reset };

const char* nameOf(CutBy cut) {
    switch (cut) {
        case CutBy::timeout:
            return "byTheReceiveTimeout";
        case CutBy::stop:
            return "byAStop";
        case CutBy::reset:
            return "byAReset";
    }
    return "";
}

// So that ctest lists the case by its name, not by its bytes.
void PrintTo(CutBy cut, std::ostream* out) { *out << nameOf(cut); }

}  // namespace

class XServerCutRequest : public XServerRequestReading, public ::testing::WithParamInterface<CutBy> {
protected:
    void SetUp() override { socketSettings().clientTimeoutSeconds = 0.2; }
    // The settings are the server thread's to read until it has ended.
    void TearDown() override {
        server->endServerThread();
        socketSettings().clientTimeoutSeconds = 5.0;
    }
};

TEST_P(XServerCutRequest, setsNothingAndGetsNoReply) {
    start();
    LoopbackClient client = connectedClient("GET /set?s0=hel");
    ASSERT_TRUE(recorder.waitForCount(1, defaultTimeout));
    if (GetParam() == CutBy::stop) JPatch::send(*server, readInput, 0);
    if (GetParam() == CutBy::reset) server->reset();
    LoopbackClient::Received received = client.receiveAll(defaultTimeout);
    EXPECT_TRUE(received.closedByServer);
    EXPECT_EQ(received.text, "");
    EXPECT_EQ(outputString(0), "");
    EXPECT_EQ(valueBroadcasts(), Broadcasts{});
}

INSTANTIATE_TEST_SUITE_P(TimeoutStopOrReset, XServerCutRequest,
                         ::testing::Values(CutBy::timeout, CutBy::stop, CutBy::reset),
                         [](const ::testing::TestParamInfo<CutBy>& info) { return nameOf(info.param); });

TEST_F(XServerRequestReading, aRequestThatTheClientEndsWithAHalfCloseIsAppliedAndAnswered) {
    start();
    for (const char* request : {"GET /set?s0=hel", "GET /set?s0=hel\n"}) {
        recorder.clear();
        LoopbackClient client = connectedClient(request);
        client.shutdownSending();
        EXPECT_EQ(client.receiveAll(defaultTimeout).text, "values set") << request;
        EXPECT_EQ(outputString(0), "hel") << request;
        EXPECT_EQ(valueBroadcasts(), (Broadcasts{{2, std::string("hel")}})) << request;
    }
}
