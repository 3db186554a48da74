#pragma once

// The fixture of the server tests: a module in a patch, with its port, a
// recorder of its broadcasts and the debug log, and helpers around it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../XServer.h"
#include "ServerTestClient.h"
#include "pictel/JDebugCapture.h"
#include "tarnel/JPatch.h"
#include "tarnel/JRecorder.h"
#include "testing/LoopbackClient.h"
#include "testing/PortBlocker.h"
#include "testing/WaitUntil.h"

using namespace servertest;
using namespace std::chrono_literals;
using Broadcasts = std::vector<JRecorder::Broadcast>;

inline constexpr int readInput = 0;
inline constexpr int templateInput = 1;
inline constexpr int firstIntInput = 2;
inline constexpr int firstRealInput = 12;
inline constexpr int firstStringInput = 22;
inline constexpr int requestTrigger = XServer::requestTriggerOutput;

inline const std::string helpHead =
    "nothing requested: i ==> requests ints, r ==> requests reals, s ==> requests strings<br>"
    "Requested URL was '";

inline std::string helpFor(const std::string& path) { return helpHead + path + "'<br>"; }

// A module of the test whose input runs an action on the thread that delivers to it.
class ActionModule : public JModuleObj {
public:
    explicit ActionModule(std::function<void()> action) : action_(std::move(action)) { inputCount = 1; }
    void engine(int, JLinkObj& link) override {
        int value = 0;
        link.access(JIntegerData(value));
        action_();
    }

private:
    std::function<void()> action_;
};

// Runs the action on a thread of its own; a hang is a failure of the test
// program, not a test that never ends.
inline void expectFinishes(const char* what, const std::function<void()>& action) {
    std::atomic<bool> done{false};
    std::thread runner([&] {
        action();
        done = true;
    });
    if (!waitUntil([&] { return done.load(); }, 10s)) {
        std::fprintf(stderr, "%s did not finish\n", what);
        std::abort();
    }
    runner.join();
}

inline std::unique_ptr<XServer> newServer(int port) {
    auto server = std::make_unique<XServer>();
    server->port = port;
    return server;
}

inline bool startOn(XServer& server) {
    JPatch::send(server, readInput, 1);
    return waitUntil([&] { return server.serverState == XServer::waitingForClient; }, defaultTimeout);
}

class XServerServer : public ::testing::Test {
protected:
    void start() { ASSERT_TRUE(startOn(*server)); }
    std::string get(const std::string& path) { return servertest::replyTo(port, requestLine(path)); }
    // A client that has begun its request with `first` and is being served:
    // a connection is the server's client once its first byte has come.
    LoopbackClient connectedClient(const std::string& first) {
        LoopbackClient client = LoopbackClient::whenListening(port, defaultTimeout);
        EXPECT_TRUE(client.send(first));
        EXPECT_TRUE(waitUntil([&] { return server->serverState == XServer::serving; }, defaultTimeout));
        return client;
    }
    // The broadcasts of the value outputs, without requestTrigger's.
    Broadcasts valueBroadcasts() const {
        Broadcasts values = recorder.broadcasts();
        values.erase(std::remove_if(values.begin(), values.end(),
                                    [](const JRecorder::Broadcast& b) { return b.output == requestTrigger; }),
                     values.end());
        return values;
    }
    size_t triggers() const {
        std::vector<int> outputs = recorder.outputs();
        return static_cast<size_t>(std::count(outputs.begin(), outputs.end(), requestTrigger));
    }
    bool threadEnded() const {
        return waitUntil([&] { return !server->serverThread.isRunning(); }, defaultTimeout);
    }

    JDebugCapture log;
    int port = freePort();
    JPatch patch;
    XServer* server = added(newServer(port));
    JRecorder recorder{*server};

private:
    XServer* added(std::unique_ptr<XServer> made) {
        std::string error;
        return static_cast<XServer*>(patch.add("srv", std::move(made), error));
    }
};
