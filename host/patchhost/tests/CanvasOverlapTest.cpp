// Requests that make modules, overlapping two at a time: the patch's class
// list, the canvas's add, the undo of a remove and the console's module
// statement each clone an XServer, whose copy may wait for the patch lock.
// Every pair of them, over and over, is answered, and the host still stops
// at once.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <thread>

#include "CanvasSupport.h"
#include "testing/WaitUntil.h"

using json = nlohmann::json;

namespace {

// How often each side of a pair makes its request.
constexpr int rounds = 30;

const char* const serverPatch =
    "load xserver\n"
    "module s XServer 20 20 120 360\n"
    "  port 0\n";

enum class Request { patchList, canvasAdd, undoOfRemove, consoleModule };

const char* requestName(Request request) {
    switch (request) {
        case Request::patchList:
            return "patchList";
        case Request::canvasAdd:
            return "canvasAdd";
        case Request::undoOfRemove:
            return "undoOfRemove";
        case Request::consoleModule:
            return "consoleModule";
    }
    return "";
}

struct Pair {
    Request first, second;
};

void PrintTo(const Pair& pair, std::ostream* out) {
    *out << requestName(pair.first) << " with " << requestName(pair.second);
}

std::string pairName(const testing::TestParamInfo<Pair>& info) {
    return std::string(requestName(info.param.first)) + "With" + requestName(info.param.second);
}

// One request of the kind, on its own client; false when the host gave no
// answer. side numbers the module names of the console's statements.
bool makeRequest(CanvasHost& host, httplib::Client& client, Request request, int side, int round) {
    auto answered = [](const httplib::Result& result) { return static_cast<bool>(result); };
    switch (request) {
        case Request::patchList:
            return answered(client.Get("/api/patch"));
        case Request::canvasAdd:
            return answered(client.Post("/api/edit", R"({"op": "add", "class": "XServer", "x": 0, "y": 0})",
                                        "application/json"));
        case Request::undoOfRemove:
            // The undo may take back another side's edit: what counts here
            // is that both are answered.
            return answered(
                       client.Post("/api/edit", R"({"op": "remove", "module": "s"})", "application/json")) &&
                   answered(client.Post("/api/undo", "", "application/json"));
        case Request::consoleModule:
            host.process().writeInput("module c" + std::to_string(side) + "_" + std::to_string(round) +
                                      " XServer\n");
            return true;
    }
    return false;
}

class OverlappingRequests : public testing::TestWithParam<Pair> {};

TEST_P(OverlappingRequests, areAllAnsweredAndTheHostStopsAtOnce) {
    CanvasHost host(serverPatch, {"--console"});
    ASSERT_TRUE(host.started()) << host.process().errors();
    std::atomic<int> unanswered{0};
    auto side = [&](Request request, int number) {
        httplib::Client client("127.0.0.1", host.port());
        client.set_read_timeout(patienceTimeout);
        for (int round = 0; round < rounds; ++round)
            if (!makeRequest(host, client, request, number, round)) {
                ++unanswered;
                return;
            }
    };
    std::thread first(side, GetParam().first, 1);
    std::thread second(side, GetParam().second, 2);
    first.join();
    second.join();
    EXPECT_EQ(unanswered, 0);

    // The console's last statement is carried out, so every one before it is.
    host.process().writeInput("module last Integer\n");
    auto hasLast = [&] {
        json patch = host.get("/api/patch");
        if (!patch.is_object()) return false;
        for (const json& module : patch["modules"])
            if (module["name"] == "last") return true;
        return false;
    };
    EXPECT_TRUE(waitUntil(hasLast, patienceTimeout)) << host.process().errors();

    host.process().signal(SIGTERM);
    EXPECT_TRUE(exitedCleanly(host.process().waitForExit(patienceTimeout))) << host.process().errors();
}

const Request everyRequest[] = {Request::patchList, Request::canvasAdd, Request::undoOfRemove,
                                Request::consoleModule};

std::vector<Pair> everyPair() {
    std::vector<Pair> pairs;
    for (size_t a = 0; a < std::size(everyRequest); ++a)
        for (size_t b = a; b < std::size(everyRequest); ++b)
            pairs.push_back({everyRequest[a], everyRequest[b]});
    return pairs;
}

INSTANTIATE_TEST_SUITE_P(EveryPair, OverlappingRequests, testing::ValuesIn(everyPair()), pairName);

}  // namespace
