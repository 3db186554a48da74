// The start and stop of the server under quick sequences of readInput
// values, on the host's thread and on server threads, over real sockets.
#include <random>

#include "XServerServerFixture.h"
#include "testing/HostOnlyCalls.h"

namespace {

// What the server is after a sequence of values, by the engine's rule: on
// at the first non-zero value after a stop, on the port of that moment.
struct Expected {
    bool on = false;
    int port = 0;
    void take(int value, int portSetting) {
        if (value != 0 && !on) port = portSetting;
        on = value != 0;
    }
};

void setPort(XServer& server, int port) {
    JIntegerProperty setting("port", port, 80, 10000);
    server.updateProperty(setting);
}

}  // namespace

// A request that was being read when a stop closed its connection is
// neither applied nor answered, also when a start switches the server on
// again before the server's thread looks.
TEST(XServerSwitchAlone, aRequestCutOffByAStopStaysUnansweredAfterTheNextStart) {
    XServerSwitch serverSwitch([] {});
    ASSERT_TRUE(serverSwitch.start(0));
    const std::optional<XServerSwitch::Start> start = serverSwitch.nextStart();
    ASSERT_TRUE(start && serverSwitch.listening(*start) && serverSwitch.clientTaken(*start));
    ASSERT_TRUE(serverSwitch.stop());
    EXPECT_FALSE(serverSwitch.start(0)) << "the thread still runs";
    EXPECT_FALSE(serverSwitch.replyStarts());
}

class XServerSwitching : public XServerServer {
protected:
    // The server ends in the state of the last value, on the port of the last start.
    void expectEndsAs(const Expected& expected, int otherPort, const std::string& what) {
        if (!expected.on) {
            EXPECT_TRUE(waitUntil([&] { return !server->serverThread.isRunning(); }, defaultTimeout)) << what;
            EXPECT_EQ(server->serverState, XServer::stopped) << what;
            EXPECT_FALSE(LoopbackClient(port).connected()) << what;
            EXPECT_FALSE(LoopbackClient(otherPort).connected()) << what;
            return;
        }
        const int refused = expected.port == port ? otherPort : port;
        ASSERT_TRUE(
            waitUntil([&] { return server->serverState == XServer::waitingForClient; }, defaultTimeout))
            << what;
        EXPECT_EQ(replyTo(expected.port, requestLine("/i")), "0,0,0,0,0,0,0,0,0,0") << what;
        EXPECT_FALSE(LoopbackClient(refused).connected()) << what;
    }

    int secondPort = freePort();
};

TEST_F(XServerSwitching, aRestartRightAfterAStartListensOnThePortOfTheLastStart) {
    const struct {
        const char* name;
        std::vector<int> values;
    } cases[] = {
        {"off, on", {0, 1}},        {"on, off, on", {1, 0, 1}},         {"on, off", {1, 0}},
        {"on, on, off", {1, 1, 0}}, {"off, on, off, on", {0, 1, 0, 1}}, {"on", {1}},
    };
    for (const auto& c : cases) {
        // Running on the first port; the setting moves to the second, then the values come.
        setPort(*server, port);
        start();
        Expected expected{true, port};
        setPort(*server, secondPort);
        for (int value : c.values) {
            JPatch::send(*server, readInput, value);
            expected.take(value, secondPort);
        }
        expectEndsAs(expected, secondPort, c.name);
        JPatch::send(*server, readInput, 0);
        ASSERT_TRUE(threadEnded()) << c.name;
    }
}

TEST_F(XServerSwitching, anySequenceOfValuesEndsInTheStateOfTheLastOne) {
    std::mt19937 random(17);
    Expected expected;
    for (int round = 0; round < 40; ++round) {
        const int length = 1 + static_cast<int>(random() % 6);
        for (int k = 0; k < length; ++k) {
            const int portSetting = random() % 2 ? port : secondPort;
            const int value = static_cast<int>(random() % 3);
            setPort(*server, portSetting);
            JPatch::send(*server, readInput, value);
            expected.take(value, portSetting);
        }
        expectEndsAs(expected, expected.port == port ? secondPort : port, "round " + std::to_string(round));
    }
}

TEST_F(XServerSwitching, valuesFromAServerThreadEndInTheStateOfTheLastOne) {
    // "/set?i0=..." sends each value from int_0 back into readInput, on the server thread.
    std::string error;
    ASSERT_TRUE(patch.link(*server, 0, *server, readInput, error)) << error;
    start();
    // The stops close the connection of the request that makes them.
    auto request = [&](const std::string& path) {
        LoopbackClient client = LoopbackClient::whenListening(port, defaultTimeout);
        client.send(requestLine(path));
        EXPECT_TRUE(client.receiveAll(defaultTimeout).closedByServer) << path;
    };
    request("/set?i0=0&i0=1&i0=0&i0=2");
    expectEndsAs(Expected{true, port}, secondPort, "ended on");
    request("/set?i0=1&i0=0");
    expectEndsAs(Expected{false, port}, secondPort, "ended off");
}

TEST_F(XServerSwitching, aServerOnPortZeroKeepsThePortItWasGivenUntilItStops) {
    std::vector<int> ports;
    std::mutex portsLock;
    setListenerObserver([&](const JListenerResult& result) {
        std::lock_guard<std::mutex> hold(portsLock);
        ports.push_back(result.error == 0 ? result.port : -1);
    });
    setPort(*server, 0);
    start();
    int given = 0;
    {
        std::lock_guard<std::mutex> hold(portsLock);
        ASSERT_EQ(ports.size(), 1u);
        given = ports.front();
    }
    ASSERT_GT(given, 0);
    for (int n = 0; n < 5; ++n) EXPECT_EQ(replyTo(given, requestLine("/i")), "0,0,0,0,0,0,0,0,0,0") << n;
    ASSERT_TRUE(waitUntil([&] { return server->serverState == XServer::waitingForClient; }, defaultTimeout));
    JPatch::send(*server, readInput, 0);
    ASSERT_TRUE(threadEnded());
    setListenerObserver(nullptr);
    EXPECT_EQ(ports, std::vector<int>(6, given));
}

// Passes an integer on once both gates of a pair hold one: the server
// threads that deliver through them are in their broadcasts at the same
// moment, after both requests were read. Its wait lets go of the patch lock,
// as the host's waits do.
class Gate : public JModuleObj {
public:
    explicit Gate(std::atomic<int>& arrived) : arrived_(arrived) {
        inputCount = 1;
        outputCount = 1;
    }
    void engine(int, JLinkObj& link) override {
        link.access(JIntegerData(value_));
        ++arrived_;
        for (int waited = 0; arrived_ < 2 && waited < 5000; ++waited) JThread::sleep(1);
        broadcast(0);
    }
    void access(int, JLinkObj&, const JDataType& data) override {
        if (data.type() == JIntegerData::id)
            static_cast<int&>(static_cast<const JIntegerData&>(data)) = value_;
    }

private:
    std::atomic<int>& arrived_;
    int value_ = 0;
};

// Two servers that switch each other: x.int_0 goes to y's readInput and
// y.int_0 to x's, through gates that hold each delivery until both have come.
class XServerCrossSwitching : public ::testing::Test {
protected:
    XServerCrossSwitching() {
        std::string error;
        x = static_cast<XServer*>(patch.add("x", newServer(xPort), error));
        y = static_cast<XServer*>(patch.add("y", newServer(yPort), error));
        JModuleObj* toY = patch.add("toY", std::make_unique<Gate>(arrived), error);
        JModuleObj* toX = patch.add("toX", std::make_unique<Gate>(arrived), error);
        EXPECT_TRUE(patch.link(*x, 0, *toY, 0, error)) << error;
        EXPECT_TRUE(patch.link(*toY, 0, *y, readInput, error)) << error;
        EXPECT_TRUE(patch.link(*y, 0, *toX, 0, error)) << error;
        EXPECT_TRUE(patch.link(*toX, 0, *x, readInput, error)) << error;
    }
    // Both requests at once, each on a thread of its own.
    void sendAtOnce(const std::string& toX, const std::string& toY) {
        arrived = 0;
        std::atomic<int> connected{0};
        auto request = [&](int port, const std::string& path) {
            LoopbackClient client = LoopbackClient::whenListening(port, defaultTimeout);
            ++connected;
            while (connected < 2) std::this_thread::yield();
            client.send(requestLine(path));
            client.receiveAll(defaultTimeout);
        };
        std::thread first(request, xPort, toX);
        std::thread second(request, yPort, toY);
        first.join();
        second.join();
    }
    bool ended(XServer& server) {
        return waitUntil([&] { return !server.serverThread.isRunning(); }, defaultTimeout);
    }

    std::atomic<int> arrived{0};
    JPatch patch;
    int xPort = freePort();
    int yPort = freePort();
    XServer* x = nullptr;
    XServer* y = nullptr;
};

TEST_F(XServerCrossSwitching, twoServersThatSwitchEachOtherOffAtOnceDoNotDeadlock) {
    for (int round = 0; round < 30; ++round) {
        ASSERT_TRUE(startOn(*x)) << round;
        ASSERT_TRUE(startOn(*y)) << round;
        expectFinishes("two servers switching each other off", [&] {
            sendAtOnce("/set?i0=0", "/set?i0=0");
            ASSERT_TRUE(ended(*x)) << round;
            ASSERT_TRUE(ended(*y)) << round;
        });
        EXPECT_EQ(x->serverState, XServer::stopped) << round;
        EXPECT_EQ(y->serverState, XServer::stopped) << round;
        EXPECT_FALSE(LoopbackClient(xPort).connected()) << round;
        EXPECT_FALSE(LoopbackClient(yPort).connected()) << round;
    }
}

TEST_F(XServerCrossSwitching, twoServersThatRestartEachOtherAtOnceEndOnAndServe) {
    for (int round = 0; round < 30; ++round) {
        ASSERT_TRUE(startOn(*x)) << round;
        ASSERT_TRUE(startOn(*y)) << round;
        expectFinishes("two servers restarting each other", [&] {
            sendAtOnce("/set?i0=0&i0=1", "/set?i0=0&i0=1");
            ASSERT_TRUE(
                waitUntil([&] { return x->serverState == XServer::waitingForClient; }, defaultTimeout));
            ASSERT_TRUE(
                waitUntil([&] { return y->serverState == XServer::waitingForClient; }, defaultTimeout));
        });
        EXPECT_EQ(replyTo(xPort, requestLine("/i")), "0,0,0,0,0,0,0,0,0,0") << round;
        EXPECT_EQ(replyTo(yPort, requestLine("/i")), "0,0,0,0,0,0,0,0,0,0") << round;
        expectFinishes("the host's stops", [&] {
            JPatch::send(*x, readInput, 0);
            JPatch::send(*y, readInput, 0);
        });
    }
}
