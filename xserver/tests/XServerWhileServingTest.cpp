// A connection that comes while a client is served: refused by default, or,
// with the host's sockets waiting while serving, answered next; either way
// the module writes the same trace lines and draws the same face.
#include <regex>

#include "XServerServerFixture.h"
#include "hostside/JModuleHostSide.h"
#include "testing/HostOnlyCalls.h"

namespace {

// The host's sockets in one mode while it lives.
class WhileServingMode {
public:
    explicit WhileServingMode(WhileServing mode) : saved_(socketSettings().whileServing) {
        socketSettings().whileServing = mode;
    }
    ~WhileServingMode() { socketSettings().whileServing = saved_; }

private:
    WhileServing saved_;
};

// The mode is set before the server is made and kept until it is gone.
class WaitingSockets {
protected:
    WhileServingMode mode{WhileServing::wait};
};

class XServerWaitingClients : public WaitingSockets, public XServerServer {};

const std::string noIntegers = "0,0,0,0,0,0,0,0,0,0";

TEST_F(XServerWaitingClients, aClientThatComesWhileAnotherIsServedIsAnsweredNext) {
    start();
    LoopbackClient first = connectedClient("G");
    LoopbackClient second(port);
    ASSERT_TRUE(second.connected());
    ASSERT_TRUE(second.send(requestLine("/set?i0=5")));
    ASSERT_TRUE(first.send(requestLine("/i").substr(1)));
    EXPECT_EQ(first.receiveAll(defaultTimeout).text, noIntegers);
    EXPECT_EQ(second.receiveAll(defaultTimeout).text, "values set");
    EXPECT_EQ(valueBroadcasts(), (Broadcasts{{0, JValue(5)}}));
}

TEST_F(XServerWaitingClients, clientsThatWaitAreServedInTurn) {
    start();
    LoopbackClient first = connectedClient("G");
    std::vector<LoopbackClient> waiting;
    for (int n = 1; n <= 3; ++n) {
        waiting.emplace_back(port);
        ASSERT_TRUE(waiting.back().send(requestLine("/set?i0=" + std::to_string(n))));
    }
    ASSERT_TRUE(first.send(requestLine("/i").substr(1)));
    EXPECT_EQ(first.receiveAll(defaultTimeout).text, noIntegers);
    for (LoopbackClient& client : waiting) EXPECT_EQ(client.receiveAll(defaultTimeout).text, "values set");
    EXPECT_EQ(valueBroadcasts(), (Broadcasts{{0, JValue(1)}, {0, JValue(2)}, {0, JValue(3)}}));
}

TEST_F(XServerWaitingClients, fourClientsAtOnceLoseNoRequest) {
    constexpr int clients = 4;
    constexpr int requestsEach = 100;
    start();
    std::vector<std::vector<std::string>> wrong(clients);
    std::vector<std::thread> threads;
    for (int k = 0; k < clients; ++k)
        threads.emplace_back([&, k] {
            for (int n = 1; n <= requestsEach; ++n) {
                LoopbackClient client(port);
                const std::string request = "/set?i" + std::to_string(k) + "=" + std::to_string(n);
                if (!client.connected()) {
                    wrong[k].push_back(request + ": refused");
                    continue;
                }
                client.send(requestLine(request));
                LoopbackClient::Received reply = client.receiveAll(defaultTimeout);
                if (reply.text != "values set" || !reply.closedByServer)
                    wrong[k].push_back(request + ": '" + reply.text + "'");
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (int k = 0; k < clients; ++k)
        for (const std::string& what : wrong[k]) ADD_FAILURE() << what;
    // Each client's values arrived, in the order it sent them.
    std::vector<std::vector<int>> arrived(clients);
    for (const JRecorder::Broadcast& b : valueBroadcasts()) arrived[b.output / 3].push_back(std::get<int>(b.value));
    for (int k = 0; k < clients; ++k) {
        ASSERT_EQ(arrived[k].size(), static_cast<size_t>(requestsEach)) << k;
        for (int n = 0; n < requestsEach; ++n) EXPECT_EQ(arrived[k][n], n + 1) << k;
    }
}

TEST_F(XServerWaitingClients, aStoppedServerStillLeavesThePortToOtherProgramsSoon) {
    start();
    JPatch::send(*server, readInput, 0);
    EXPECT_TRUE(threadEnded());
    EXPECT_TRUE(waitUntil([&] { return anotherProgramCanBind(port); }, 1000ms));
}

// What the module showed of one session: its debug log, with the numbers of
// descriptors left out, its repaints and its face at the end, its port left out.
struct Shown {
    std::vector<std::string> lines;
    int repaints = 0;
    std::vector<std::string> face;
};

std::string described(const JDrawing& d) {
    return std::to_string(d.kind) + " " + std::to_string(d.color.r) + "," + std::to_string(d.color.g) + "," +
           std::to_string(d.color.b) + " " + std::to_string(d.rect.x) + "," + std::to_string(d.rect.y) + "," +
           std::to_string(d.rect.width) + "," + std::to_string(d.rect.height) + " " +
           std::regex_replace(d.label, std::regex("^port: [0-9]+$"), "port: N");
}

// Two requests one after the other, an empty connection, then a stop.
Shown oneSession(WhileServing mode) {
    WhileServingMode inMode(mode);
    JDebugCapture log;
    JPatch patch;
    std::string error;
    const int port = freePort();
    auto* server = static_cast<XServer*>(patch.add("srv", newServer(port), error));
    server->debug = true;
    EXPECT_TRUE(startOn(*server));
    EXPECT_EQ(replyTo(port, requestLine("/set?i0=4")), "values set");
    EXPECT_EQ(replyTo(port, requestLine("/i")), noIntegers);
    LoopbackClient ending = LoopbackClient::whenListening(port, defaultTimeout);
    ending.shutdownSending();
    EXPECT_TRUE(ending.receiveAll(defaultTimeout).closedByServer);
    // Listening again after each of the three.
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::vector<std::string> lines = log.lines();
            return std::count(lines.begin(), lines.end(), "try to connect") == 4;
        },
        defaultTimeout));
    JPatch::send(*server, readInput, 0);
    EXPECT_TRUE(waitUntil([&] { return !server->serverThread.isRunning(); }, defaultTimeout));

    Shown shown;
    const std::regex descriptor("^socketHandle is [0-9]+$");
    for (const std::string& line : log.lines())
        shown.lines.push_back(std::regex_replace(line, descriptor, "socketHandle is N"));
    shown.repaints = hostSide(*server).repaintCount();
    JGraphics g;
    JRegion region;
    server->paint(g, 0, 0, region, 1);
    for (const JDrawing& d : g.drawings()) shown.face.push_back(described(d));
    return shown;
}

TEST(XServerWhileServing, theModuleWritesTheSameTracesAndDrawsTheSameFaceInBothModes) {
    const Shown refusing = oneSession(WhileServing::refuse);
    const Shown waiting = oneSession(WhileServing::wait);
    EXPECT_EQ(waiting.lines, refusing.lines);
    EXPECT_EQ(waiting.repaints, refusing.repaints);
    EXPECT_EQ(waiting.face, refusing.face);
    EXPECT_NE(std::find(refusing.lines.begin(), refusing.lines.end(), "requestedURL is:"), refusing.lines.end());
}

}  // namespace
