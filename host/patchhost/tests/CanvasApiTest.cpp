// The canvas's HTTP side: refusals, the page's files, the listener, and the
// stream of events.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>

#include "CanvasSupport.h"
#include "testing/LoopbackClient.h"
#include "testing/PortBlocker.h"
#include "testing/WaitUntil.h"

using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

// One request that must fail, with the exact status and error text expected. The name becomes the
// test's name, so it must be unique and made of letters, digits or underscores.
struct Refusal {
    const char* name;
    const char* path;
    std::string body;
    int status;
    const char* error;
    // Most cases leave this out; the form case sets it, because another limit applies to a body of
    // that type.
    const char* type = "application/json";
};

// Cut to 80 characters, as the bodies that are too large would otherwise fill the test's listing
// with thousands of spaces or letters.
void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.path << " " << refusal.body.substr(0, 80);
}

// The larger bodies sit just above their limits: 70 * 1024 is 71680 bytes against 65536, and 9 *
// 1024 is 9216 against 8192. 9223372036854775808 is one more than a signed 64-bit integer holds,
// so it must be refused and quoted unchanged, not wrapped to a negative number.
const Refusal refusals[] = {
    {"notJson", "/api/edit", "{\"op\": ", 400, "the body is not JSON"},
    {"notAnObject", "/api/edit", "[1, 2]", 400, "the body must be a JSON object"},
    {"unknownOperation", "/api/edit", R"({"op": "paint"})", 400, "unknown operation 'paint'"},
    {"missingField", "/api/edit", R"({"op": "move", "module": "n", "x": 1})", 400, "\"y\" must be a number"},
    {"unknownModule", "/api/edit", R"({"op": "remove", "module": "nobody"})", 400,
     "no module named 'nobody'"},
    {"unknownClass", "/api/edit", R"({"op": "add", "class": "Nothing", "x": 0, "y": 0})", 400,
     "unknown class 'Nothing'"},
    {"unknownPin", "/api/edit", R"({"op": "link", "from": "n.nothing", "to": "p.int"})", 400,
     "module 'n' has no output 'nothing'; its outputs are out"},
    {"kindsDiffer", "/api/edit", R"({"op": "link", "from": "t.out", "to": "p.int"})", 400,
     "cannot link string output to integer input (t.out -> p.int)"},
    {"noSuchLink", "/api/edit", R"({"op": "unlink", "from": "t.out", "to": "p.string"})", 400,
     "no link from t.out to p.string"},
    // Names that a saved patch would not read back.
    {"nameThatReadsAsAComment", "/api/edit", R"({"op": "rename", "module": "n", "name": "#n"})", 400,
     "bad module name '#n'"},
    {"nameOverTwoLines", "/api/edit", R"({"op": "add", "class": "Integer", "name": "a\nb", "x": 0, "y": 0})",
     400, "bad module name 'a\nb'"},
    {"outOfRange", "/api/edit", R"({"op": "move", "module": "n", "x": 1e9, "y": 0})", 400,
     "x takes a number from -1000000 to 1000000"},
    {"propertyOutOfRange", "/api/edit", R"({"op": "property", "module": "p", "name": "width", "value": 0})",
     400, "width takes an integer from 1 to 1000000, not '0'"},
    {"propertyBeyondALongLong", "/api/edit",
     R"({"op": "property", "module": "p", "name": "width", "value": 9223372036854775808})", 400,
     "width takes an integer from 1 to 1000000, not '9223372036854775808'"},
    {"valueBeyondAnInteger", "/api/edit", R"({"op": "value", "module": "n", "value": 18446744073709551615})",
     400, "\"value\" is out of the range of an integer"},
    {"valueOfAnotherKind", "/api/edit", R"({"op": "value", "module": "n", "value": "many"})", 400,
     "n takes an integer"},
    {"valueOfAModuleWithout", "/api/edit", R"({"op": "value", "module": "p", "value": 1})", 400,
     "p is not an Integer, Real or Text module"},
    // An edit's body may be larger: a selection of thousands is one.
    {"tooLarge", "/api/undo", std::string(70 * 1024, ' '), 413, "the body is larger than 65536 bytes"},
    // The library's own bound for a form's body is the one that applies.
    {"formTooLarge", "/api/edit", std::string(9 * 1024, 'a'), 413, "the body is larger than 8192 bytes",
     "application/x-www-form-urlencoded"},
    {"nothingToUndo", "/api/undo", "", 409, "nothing to undo"},
    {"unknownPath", "/api/nothing", "", 404, "not found"},
};

class CanvasRefusal : public testing::TestWithParam<Refusal> {};

// Each case runs on a fresh host, so the undo history is empty at the start and a 409 afterwards
// proves that the refused request left no step in it.
TEST_P(CanvasRefusal, saysWhyChangesNothingAndTheHostRunsOn) {
    const Refusal& refusal = GetParam();
    CanvasHost host(smallCanvasPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    // Taken before the request and compared after it, so that an edit refused halfway shows up as
    // a difference.
    json before = host.shape();
    json reply;
    EXPECT_EQ(host.post(refusal.path, refusal.body, &reply, refusal.type), refusal.status);
    EXPECT_EQ(reply["error"], refusal.error) << reply;
    EXPECT_EQ(host.shape(), before);
    EXPECT_EQ(host.post("/api/undo", "", &reply), 409) << "a refused edit is not kept for undo";
    // The patch runs on: a value still flows.
    EXPECT_EQ(host.edit({{"op", "value"}, {"module", "n"}, {"value", 6}}), 200);
    // A changed value in n must travel over the link to the Print module, which shows that the
    // patch itself still runs and not just the HTTP side.
    EXPECT_TRUE(host.process().waitForLine("p.int 6", patienceTimeout)) << host.process().output();
}

INSTANTIATE_TEST_SUITE_P(EveryRefusal, CanvasRefusal, testing::ValuesIn(refusals),
                         [](const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// Code of a module runs during an edit, and an exception in it must end as a 400 with the module,
// the class and the method named. The Integer and the Print are there to show afterwards that
// values still flow.
TEST(CanvasApi, anEditThatAModuleThrowsInIsRefusedWithItsLineAndTheHostRunsOn) {
    CanvasHost host("load " THROWER_PLUGIN
                    "\n"
                    "module prop ThrowsInUpdateProperty 20 20 80 40\n"
                    "module n Integer 20 100 80 40\n"
                    "module p Print 200 20 80 60\n"
                    "link n.out p.int\n");
    ASSERT_TRUE(host.started()) << host.process().errors();
    // The first edit throws while a module is being made and the second while a setting of an
    // existing module is changed. The module to be added already has its name, throwsinclone1,
    // when it fails.
    const struct {
        json operation;
        const char* error;
    } edits[] = {
        {{{"op", "add"}, {"class", "ThrowsInClone"}, {"x", 0}, {"y", 0}},
         "throwsinclone1 (ThrowsInClone) threw in clone: out of copies"},
        {{{"op", "property"}, {"module", "prop"}, {"name", "level"}, {"value", 3}},
         "prop (ThrowsInUpdateProperty) threw in updateProperty(level): levels are read-only"},
    };
    const json before = host.shape();
    for (const auto& refused : edits) {
        json reply;
        EXPECT_EQ(host.edit(refused.operation, &reply), 400) << refused.operation;
        EXPECT_EQ(reply["error"], refused.error) << reply;
    }
    // Compared once after both edits: neither the half-made module nor the level of 3 may remain.
    EXPECT_EQ(host.shape(), before);
    EXPECT_EQ(host.edit({{"op", "value"}, {"module", "n"}, {"value", 6}}), 200);
    EXPECT_TRUE(host.process().waitForLine("p.int 6", patienceTimeout)) << host.process().output();
}

// Both headers are judged: Host must be the canvas's address or localhost with its port, and
// Origin, when sent, must match. A page served under a foreign name has equal Host and Origin, so
// comparing the two with each other would not be enough.
TEST(CanvasApi, anotherSitesPageAndAnotherNameForTheAddressAreRefused) {
    CanvasHost host(smallCanvasPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    const std::string own = "127.0.0.1:" + std::to_string(host.port());
    struct Case {
        std::string host, origin;
        int status;
    };
    // An allowed undo finds nothing to undo: 409.
    const Case cases[] = {
        {own, "", 409},
        {own, "http://" + own, 409},
        {"localhost:" + std::to_string(host.port()), "http://localhost:" + std::to_string(host.port()), 409},
        {own, "http://evil.example", 403},
        {own, "null", 403},
        {"evil.example:" + std::to_string(host.port()), "http://evil.example:" + std::to_string(host.port()),
         403},
    };
    httplib::Client client("127.0.0.1", host.port());
    for (const Case& c : cases) {
        httplib::Headers headers = {{"Host", c.host}};
        // An empty origin stands for a request without the header, as scripts outside a browser
        // send it. That is not the same as the text "null", which browsers send for an opaque
        // origin and which is refused.
        if (!c.origin.empty()) headers.emplace("Origin", c.origin);
        httplib::Result reply = client.Post("/api/undo", headers, "", "application/json");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status) << c.host << " " << c.origin << ": " << reply->body;
    }
    // A plain read without an Origin is refused for its Host as well, so the check does not cover
    // edits alone.
    httplib::Result page = client.Get("/api/patch", {{"Host", "evil.example"}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 403);
    EXPECT_EQ(json::parse(page->body)["error"],
              "the canvas answers to its address or localhost, not to 'evil.example'");
}

TEST(CanvasApi, aPostWithoutABodyIsAnsweredAsOneWithAnEmptyBody) {
    CanvasHost host(smallCanvasPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    // Starts after the request's target and ends with the Host line; each case adds its own target
    // in front and the blank line that closes the headers.
    const std::string head = "HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(host.port()) + "\r\n";
    struct Case {
        std::string request;
        const char* status;
    };
    // As curl -X POST sends them: no Content-Length, no body.
    const Case cases[] = {
        {"POST /api/undo " + head + "\r\n", "HTTP/1.1 409"},
        {"POST /api/save " + head + "\r\n", "HTTP/1.1 200"},
        {"POST /api/undo " + head + "Content-Length: 0\r\n\r\n", "HTTP/1.1 409"},
        {"POST /api/edit " + head + "\r\n", "HTTP/1.1 400"},
    };
    for (const Case& c : cases) {
        // The request is written by hand because an HTTP client may add a Content-Length of its
        // own, and its absence is what is tested.
        LoopbackClient client(host.port());
        ASSERT_TRUE(client.send(c.request));
        LoopbackClient::Received reply = client.receiveAll(patienceTimeout);
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // reply begins with this status.
        EXPECT_EQ(reply.text.rfind(c.status, 0), 0u) << c.request << "\n" << reply.text;
        // The status alone could also come from the server turning the request down before its
        // handler ran; this text must not appear.
        EXPECT_EQ(reply.text.find("the request was refused"), std::string::npos) << c.request;
    }
}

TEST(CanvasApi, aPageOfAnotherSiteGetsNoApiAndNoStreamAndFramesNoPage) {
    CanvasHost host(smallCanvasPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    struct Case {
        const char* path;
        const char* site;  // Sec-Fetch-Site, as a browser sends it; none when null
        const char* destination;
        int status;
    };
    // The API answers a request with no Sec-Fetch-Site, one of its own page, and one the user made
    // directly (none). It refuses same-site too, since another port of the same machine counts as
    // that. The page's files stay open to everyone.
    const Case cases[] = {
        {"/api/patch", nullptr, nullptr, 200},
        {"/api/patch", "same-origin", "empty", 200},
        {"/api/patch", "none", "document", 200},
        {"/api/patch", "same-site", "image", 403},
        {"/api/patch", "cross-site", "image", 403},
        {"/api/modules/n/sheet", "cross-site", "script", 403},
        {"/api/events?i=1", "cross-site", "image", 403},
        {"/api/events", "same-site", "empty", 403},
        {"/index.html", "cross-site", "document", 200},
    };
    httplib::Client client("127.0.0.1", host.port());
    for (const Case& c : cases) {
        httplib::Headers headers;
        // Site and destination are both null or both set; a null destination next to a site would
        // be turned into a string from a null pointer.
        if (c.site) headers = {{"Sec-Fetch-Site", c.site}, {"Sec-Fetch-Dest", c.destination}};
        httplib::Result reply = client.Get(c.path, headers);
        ASSERT_TRUE(reply) << c.path;
        EXPECT_EQ(reply->status, c.status) << c.path << " " << (c.site ? c.site : "") << ": " << reply->body;
        // These two headers are checked on refused replies as well as on good ones, so each answer
        // forbids being framed.
        EXPECT_EQ(reply->get_header_value("X-Frame-Options"), "DENY") << c.path;
        EXPECT_EQ(reply->get_header_value("Content-Security-Policy"), "frame-ancestors 'none'") << c.path;
    }

    // More refused streams than there are slots leave the page its own.
    const std::string request = "GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(host.port()) +
                                "\r\nSec-Fetch-Site: cross-site\r\nSec-Fetch-Dest: image\r\n\r\n";
    // In rounds of a peer's share of the requests arriving at once, so that a
    // slow build does not end some of them before they are read.
    constexpr int imagesAtOnce = 8;
    // 40 / 8 makes 5 rounds and 40 refused streams in all. The total has to stay above the number
    // of stream slots, or the last check would prove nothing.
    for (int round = 0; round < 40 / imagesAtOnce; ++round) {
        // The clients live until the end of the round, so its eight connections are open together,
        // and all are closed before the next round.
        std::vector<LoopbackClient> images;
        for (int n = 0; n < imagesAtOnce; ++n) {
            images.emplace_back(host.port());
            // All eight requests are sent before the first reply is read.
            ASSERT_TRUE(images.back().send(request));
        }
        for (LoopbackClient& image : images)
            EXPECT_NE(image.receiveAll(patienceTimeout).text.find("HTTP/1.1 403"), std::string::npos);
    }
    // Opens only if the refused requests took no slot or gave it back.
    EventStream own(host.port());
    EXPECT_TRUE(own.waitUntilOpen(patienceTimeout)) << own.text();
}

TEST(CanvasApi, thePatchHasFacesPinsValuesLinksAndClasses) {
    // The added module comes fourth, after the three of the small patch, and its name holds the
    // character that also separates the parts of a path.
    CanvasHost host(std::string(smallCanvasPatch) + "module a/b Integer 20 180 80 40\n");
    ASSERT_TRUE(host.started()) << host.process().errors();
    json patch = host.get("/api/patch");
    ASSERT_TRUE(patch.is_object());
    ASSERT_EQ(patch["modules"].size(), 4u);
    // The indexes rely on the order of the small patch, in which n comes first and p third.
    const json& n = patch["modules"][0];
    EXPECT_EQ(n["name"], "n");
    EXPECT_EQ(n["class"], "Integer");
    // The face is SVG text, and its group carries the module's name as id.
    EXPECT_NE(n["face"].get<std::string>().find("<g id=\"n\">"), std::string::npos) << n["face"];
    EXPECT_NE(n["face"].get<std::string>().find(">Integer 5</text>"), std::string::npos) << n["face"];
    ASSERT_EQ(n["outputs"].size(), 1u);
    EXPECT_EQ(n["outputs"][0]["tag"], "out");
    EXPECT_EQ(n["outputs"][0]["kind"], "int");
    // In the patch a value is the text to show, "5"; on the sheet below it is the number 5
    // together with its kind.
    EXPECT_EQ(n["outputs"][0]["value"], "5");
    // The module starts at x 20 and is 80 wide, so its right edge is at 100.
    EXPECT_GT(n["outputs"][0]["x"].get<double>(), 100.0) << "an output's centre lies right of the module";
    const json& p = patch["modules"][2];
    ASSERT_EQ(p["inputs"].size(), 3u);
    EXPECT_EQ(p["inputs"][2]["tag"], "string");
    EXPECT_EQ(p["inputs"][2]["kind"], "string");
    EXPECT_EQ(patch["links"], json::parse(R"([{"from": "n.out", "to": "p.int", "value": "5"}])"));
    for (const char* name : {"Integer", "Print", "Real", "Text"})
        EXPECT_NE(std::find(patch["classes"].begin(), patch["classes"].end(), name), patch["classes"].end());

    // The slash is sent as %2F. Sent plainly, it would add a part to the path, and the address
    // would no longer name this module.
    EXPECT_EQ(host.get("/api/modules/a%2Fb/sheet")["name"], "a/b") << "a name with a slash has its sheet";

    json sheet = host.get("/api/modules/n/sheet");
    EXPECT_EQ(sheet["value"], json::parse(R"({"kind": "int", "value": 5})"));
    // The limits are the same as those quoted when an edit moves a module out of range, so the
    // sheet and the refusal must be changed together.
    EXPECT_EQ(sheet["properties"][0], json::parse(R"({"name": "x", "type": "integer", "value": 20,
                                                       "min": -1000000, "max": 1000000})"));
    EXPECT_TRUE(host.get("/api/modules/nobody/sheet").is_null());
}

// A value can fail at two points: against the range that the setting declares, and then in the
// module itself, which may reject a value within the range and give its own reason.
TEST(CanvasApi, aRealSettingHasItsRangeAndLabelOnTheSheetAndAValueBeyondItIsRefusedWithTheReason) {
    CanvasHost host("load " SMOOTHER_PLUGIN "\nmodule sm Smoother 20 20 80 40\n");
    ASSERT_TRUE(host.started()) << host.process().errors();
    json sheet = host.get("/api/modules/sm/sheet");
    // The setting of the class itself is expected last, after those such as x that other modules
    // have too.
    EXPECT_EQ(sheet["properties"].back(), json::parse(R"({"name": "factor", "type": "real", "value": 0.5,
                                                           "min": 0.0, "max": 1.0, "label": "smoothing factor"})"));
    json reply;
    // 1.5 lies above the maximum of 1.0, so the message states the range.
    EXPECT_EQ(host.edit({{"op", "property"}, {"module", "sm"}, {"name", "factor"}, {"value", 1.5}}, &reply),
              400);
    EXPECT_EQ(reply["error"], "factor takes a real from 0.0 to 1.0, not '1.5'");
    // 0 lies within 0.0 to 1.0 and passes the range; the module refuses it, and the error carries
    // the module's words.
    EXPECT_EQ(host.edit({{"op", "property"}, {"module", "sm"}, {"name", "factor"}, {"value", 0}}, &reply),
              400);
    EXPECT_EQ(reply["error"], "sm did not take factor: a factor of 0 never moves");
    EXPECT_EQ(host.edit({{"op", "property"}, {"module", "sm"}, {"name", "factor"}, {"value", 0.25}}), 200);
    // 0.25 and 0.5 are exact in binary, so they can be compared for equality after the trip
    // through JSON.
    EXPECT_EQ(host.get("/api/modules/sm/sheet")["properties"].back()["value"], 0.25);
}

TEST(CanvasApi, servesThePageFilesAndNothingOutsideTheirFolder) {
    CanvasHost host(smallCanvasPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    httplib::Client client("127.0.0.1", host.port());
    std::ifstream page(SOURCE_DIR "/host/patchhost/canvas/index.html", std::ios::binary);
    // The comparison with the source file is left out when that file cannot be opened; the check
    // on the outside path runs in either case.
    if (page) {
        std::ostringstream text;
        text << page.rdbuf();
        httplib::Result index = client.Get("/");
        ASSERT_TRUE(index);
        EXPECT_EQ(index->status, 200);
        EXPECT_EQ(index->body, text.str());
    }
    // Any status but 200 will do, but a reply must come: a dropped connection fails the assertion
    // that follows.
    httplib::Result outside = client.Get("/../../CMakeLists.txt");
    ASSERT_TRUE(outside);
    EXPECT_NE(outside->status, 200);
}

TEST(CanvasApi, aCanvasThatCannotListenSaysWhereAndWhyAndTheHostEnds) {
    // A free port is found and then occupied, so that the host meets a port in use whatever else
    // runs on the machine.
    int port = freePort();
    PortBlocker blocker(port);
    // Another program could take the port between the two steps, so the test goes on only if the
    // blocker holds it.
    ASSERT_TRUE(blocker.bound());
    TempFolder folder;
    std::string patch = folder.write("canvas.patch", smallCanvasPatch);
    // This host never serves, so it is started directly and its exit code is awaited.
    auto host = startPatchHost({"edit", patch, "--canvas", "127.0.0.1:" + std::to_string(port)});
    EXPECT_EQ(exitCode(host->waitForExit(patienceTimeout)), 1);
    EXPECT_NE(host->errors().find("canvas: cannot listen on 127.0.0.1:" + std::to_string(port) +
                                  ": Address already in use\n"),
              std::string::npos)
        << host->errors();
}

// Two kinds of open connection could hold up the end: a stream whose reply has no end, and an idle
// one kept alive after its answer. Both clients live until the test returns, so the host must
// close them itself.
TEST(CanvasApi, theHostEndsOnSigtermWhileTabsHoldTheirConnections) {
    CanvasHost host(smallCanvasPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    EventStream stream(host.port());
    ASSERT_TRUE(stream.waitUntilOpen(patienceTimeout));
    httplib::Client idle("127.0.0.1", host.port());
    idle.set_keep_alive(true);
    // This request opens the connection that is then kept; without it the idle client would not be
    // connected at all.
    ASSERT_TRUE(idle.Get("/api/patch"));
    host.process().signal(SIGTERM);
    EXPECT_TRUE(exitedCleanly(host.process().waitForExit(patienceTimeout))) << host.process().errors();
}

TEST(CanvasEvents, everyStreamGetsTheRepaintedFaceTheValueAndTheEdit) {
    CanvasHost host(smallCanvasPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    EventStream first(host.port()), second(host.port());
    // Both streams are open before the edit, so neither can miss its event.
    ASSERT_TRUE(first.waitUntilOpen(patienceTimeout));
    ASSERT_TRUE(second.waitUntilOpen(patienceTimeout));

    ASSERT_EQ(host.edit({{"op", "value"}, {"module", "n"}, {"value", 42}}), 200);
    for (EventStream* stream : {&first, &second}) {
        // The full data line is compared, so the pin's name, the value as text and the order of
        // the fields are all fixed here.
        EXPECT_TRUE(stream->waitFor("value", R"(data: {"pin":"n.out","value":"42"})", patienceTimeout))
            << stream->text();
        // The edit's change carries the new face; the repaint sends it no more.
        EXPECT_TRUE(stream->waitFor("change", "Integer 42</text>", patienceTimeout)) << stream->text();
    }
    // A removal is told by name in the list `removed`, here with t as its one entry.
    ASSERT_EQ(host.edit({{"op", "remove"}, {"module", "t"}}), 200);
    EXPECT_TRUE(first.waitFor("change", R"("removed":["t"])", patienceTimeout)) << first.text();
}

// A stream that asks for it gets a move by one offset as the modules' names
// and the offset; one that does not, as every other change, each module with
// its face; both get any other move whole.
TEST(CanvasEvents, aMoveByOneOffsetComesShortToTheStreamsThatAskAndWholeToTheOthers) {
    CanvasHost host(smallCanvasPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    // The query asks this stream for the short form. The other opens the default address and must
    // keep getting faces.
    EventStream whole(host.port()), shortForm(host.port(), "", "/api/events?moves=offset");
    ASSERT_TRUE(whole.waitUntilOpen(patienceTimeout));
    ASSERT_TRUE(shortForm.waitUntilOpen(patienceTimeout));

    // Module n is named twice and must move once: from 20, 20 by 10 and -5 to 30, 15. Applied
    // twice, the offset would put it at 40, 10. The short event below lists it once as well.
    ASSERT_EQ(host.edit({{"op", "move"}, {"modules", {"n", "t", "n"}}, {"dx", 10}, {"dy", -5}}), 200);
    EXPECT_TRUE(shortForm.waitFor("change",
                                  R"("modules":[],"removed":[],"linked":[],"unlinked":[],)"
                                  R"("moved":{"modules":["n","t"],"dx":10.0,"dy":-5.0},"revision":1)",
                                  patienceTimeout))
        << shortForm.text();
    // The face travels inside a JSON string, so its quotes arrive with a backslash, and the raw
    // string here holds those backslashes.
    EXPECT_TRUE(whole.waitFor("change", R"(<rect x=\"30\" y=\"15\" width=\"80\")", patienceTimeout))
        << whole.text();
    // Checked after the event has come, since the word is absent from an empty stream too.
    EXPECT_EQ(whole.text().find("\"moved\""), std::string::npos) << whole.text();

    // A move to a position, not by an offset, has no short form, so both streams get the face at
    // 300, 40.
    ASSERT_EQ(host.edit({{"op", "move"}, {"module", "p"}, {"x", 300}, {"y", 40}}), 200);
    for (EventStream* stream : {&whole, &shortForm})
        EXPECT_TRUE(stream->waitFor("change", R"(<rect x=\"300\" y=\"40\" width=\"80\")", patienceTimeout))
            << stream->text();
    ASSERT_EQ(host.post("/api/undo", ""), 200);
    // The two moves made revisions 1 and 2. The undo counts on to 3 and does not go back to 1.
    EXPECT_TRUE(shortForm.waitFor("change", R"("revision":3)", patienceTimeout)) << shortForm.text();
    EXPECT_TRUE(shortForm.waitFor("change", R"(<rect x=\"200\" y=\"20\" width=\"80\")", patienceTimeout))
        << shortForm.text();
}

TEST(CanvasEvents, theConsolesEditsAndTheDebugLogReachTheStream) {
    CanvasHost host(smallCanvasPatch, {"--console"});
    ASSERT_TRUE(host.started()) << host.process().errors();
    EventStream stream(host.port());
    ASSERT_TRUE(stream.waitUntilOpen(patienceTimeout));
    // Console lines go in through the host's standard input, and the change they make reaches the
    // stream in the same form as an edit over HTTP.
    host.process().writeInput("move n 70 80\n");
    EXPECT_TRUE(stream.waitFor("change", R"("x":70.0,"y":80.0)", patienceTimeout)) << stream.text();
    // A new module typed at the console arrives as a patch event with empty data and not as a
    // change with the module in it.
    host.process().writeInput("module q Print\n");
    EXPECT_TRUE(stream.waitFor("patch", "data: {}", patienceTimeout)) << stream.text();
    // The console's edits are in the canvas's history: the move goes back.
    ASSERT_EQ(host.post("/api/undo", ""), 200);
    // The module statement came after the move, yet one undo brings n back from 70 to 20: the
    // statement left no step of its own in the history.
    EXPECT_EQ(host.shape()["modules"]["n"]["x"], 20);

    // The indented `debug 1` belongs to the module just made, and the text sent to s afterwards is
    // what makes it log.
    host.process().writeInput("load xserver\nmodule s XServer\n  debug 1\nsend s.templateText \"x\"\n");
    EXPECT_TRUE(stream.waitFor("log", R"(data: {"line":"templateText is:"})", patienceTimeout))
        << stream.text();
    EXPECT_TRUE(host.process().waitForErrorText("templateText is:\n", patienceTimeout))
        << "the log goes to stderr as well";
    // The host's own messages on stderr, a console error among them.
    host.process().writeInput("remove nobody\n");
    EXPECT_TRUE(stream.waitFor("log", R"("line":"console:7: no module named 'nobody'")", patienceTimeout))
        << stream.text();
}

// With --log the debug lines go to a file, and the canvas must still get them.
TEST(CanvasEvents, aDebugLogInAFileReachesTheStreamToo) {
    CanvasHost host("load xserver\nmodule s XServer\n  debug 1\n", {"--console", "--log", "debug.log"});
    ASSERT_TRUE(host.started()) << host.process().errors();
    EventStream stream(host.port());
    ASSERT_TRUE(stream.waitUntilOpen(patienceTimeout));
    host.process().writeInput("send s.templateText \"x\"\n");
    EXPECT_TRUE(stream.waitFor("log", R"(data: {"line":"templateText is:"})", patienceTimeout))
        << stream.text();
    // Nothing here orders the write to the file against the arrival of the event, so the file is
    // read again until the line is in it.
    EXPECT_TRUE(waitUntil(
        [&] { return host.folder().read("debug.log").find("templateText is:\n") != std::string::npos; },
        patienceTimeout));
}

}  // namespace

namespace {

// The host reads a text of 1 MiB many times over and then moves its module many times, and its
// memory is measured around both. Events that kept the text whole without a limit would show as
// growth, as would a stream that was sent it in full.
TEST(CanvasEvents, aLargeTextSentAgainAndAgainIsShortenedAndKeepsTheHostsMemoryBounded) {
    // Where the memory says nothing, a few reads show the short form.
    constexpr int reads = memoryTellsWhatIsHeld ? 60 : 5;
    // The events kept, 8 MiB, and room for what else the host makes.
    constexpr long boundKilobytes = 20 * 1024;
    constexpr size_t textBytes = 1024 * 1024;
    // Each large block is the system's, given back when freed, so that the
    // host's memory is what it holds rather than what its allocator kept.
    std::unique_ptr<CanvasHost> started;
    {
        // Must be in place before the host starts, as glibc reads its tunables when a process
        // begins.
        ChildEnvironment largeBlocksMapped("GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=65536");
        started =
            std::make_unique<CanvasHost>("load JTextTapObj\nmodule f JTextTapObj\n  fileName \"big.txt\"\n",
                                         std::vector<std::string>{"--console"});
    }
    CanvasHost& host = *started;
    ASSERT_TRUE(host.started()) << host.process().errors();
    // Written into the host's own folder, because the module names the file by a relative path.
    host.folder().write("big.txt", std::string(textBytes, 'a'));
    EventStream stream(host.port());
    ASSERT_TRUE(stream.waitUntilOpen(patienceTimeout));
    // The console takes its lines in order, so once the module named by the mark has a sheet,
    // every read sent before it has been taken. Each call needs a new mark: one already in the
    // patch would end the wait at once.
    auto readAndWait = [&](int times, const std::string& mark) {
        for (int n = 0; n < times; ++n) host.process().writeInput("send f.enabled 1\n");
        host.process().writeInput("module " + mark + " Integer\n");
        return waitUntil([&] { return host.get("/api/modules/" + mark + "/sheet").is_object(); },
                         patienceTimeout);
    };
    // Ten reads come before the first measurement, so that buffers made once are not counted as
    // growth.
    ASSERT_TRUE(readAndWait(10, "warm"));
    const long before = residentKilobytes(host.process().pid());
    ASSERT_TRUE(readAndWait(reads, "done"));
    const long after = residentKilobytes(host.process().pid());
    // Kept whole, the texts alone would take reads * textBytes.
    if (memoryTellsWhatIsHeld) {
        EXPECT_LT(after - before, boundKilobytes) << before << " kB before, " << after << " kB after";
    }
    EXPECT_TRUE(stream.waitFor("value", R"("shortened":true)", patienceTimeout));
    // This is the size of everything the stream has received, not of one event: even all the reads
    // together stay below the length of a single text.
    EXPECT_LT(stream.text().size(), textBytes) << "a value event carries the short form";

    // An edit's event carries the module with its values whole: the events
    // kept for streams that fall behind are bounded in bytes too.
    for (int n = 0; n < reads; ++n) host.process().writeInput("move f " + std::to_string(n) + " 0\n");
    // With no reads to send, the call just waits until the console has worked through the moves.
    ASSERT_TRUE(readAndWait(0, "moved"));
    const long moved = residentKilobytes(host.process().pid());
    if (memoryTellsWhatIsHeld) {
        // Measured from the value after the reads and not from the start, so the moves have a
        // bound of their own.
        EXPECT_LT(moved - after, boundKilobytes) << after << " kB before the moves, " << moved << " kB after";
    }
}

}  // namespace
