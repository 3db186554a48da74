// What the canvas keeps for its tabs stays bounded in bytes over a long run:
// the log lines it replays to each stream that opens, and the patch's JSON
// that many requests ask for at once.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "CanvasSupport.h"
#include "testing/WaitUntil.h"

using json = nlohmann::json;

namespace {

// What the README gives as the bounds of the log lines that the canvas keeps.
constexpr size_t mostLogLineBytes = 1024;
constexpr size_t mostLogBytesReplayed = 256 * 1024;

// A file read into a Print again and again: every read prints one long line.
const char* const printedFilePatch =
    "load JTextTapObj\n"
    "module f JTextTapObj\n"
    "  fileName \"big.txt\"\n"
    "module p Print\n"
    "link f.text p.string\n";

// Each large block is the system's, given back when freed, so that the
// host's memory is what it holds rather than what its allocator kept.
std::unique_ptr<CanvasHost> hostGivingBackLargeBlocks(const std::string& patch) {
    ChildEnvironment largeBlocksMapped("GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=65536");
    return std::make_unique<CanvasHost>(patch, std::vector<std::string>{"--console"});
}

// A module made after what was asked before it: once the canvas has it, the
// host has done all that came before, the lines that it printed given to
// the canvas among them.
bool doneUpTo(CanvasHost& host, const std::string& mark) {
    host.process().writeInput("module " + mark + " Integer\n");
    return waitUntil([&] { return host.get("/api/modules/" + mark + "/sheet").is_object(); },
                     patienceTimeout);
}

TEST(CanvasLog, longLinesReachTheStreamsShortenedAndWhatIsReplayedToNewStreamsStaysBounded) {
    // Where the memory says nothing, a few reads show the short form.
    constexpr int reads = memoryTellsWhatIsHeld ? 40 : 4;
    constexpr int openingStreams = 4;
    constexpr size_t textBytes = 2 * 1024 * 1024;
    // The events kept for streams that fall behind, 8 MiB, the log replayed
    // and room for what else the host makes.
    constexpr long boundKilobytes = 20 * 1024;
    std::unique_ptr<CanvasHost> started = hostGivingBackLargeBlocks(printedFilePatch);
    CanvasHost& host = *started;
    ASSERT_TRUE(host.started()) << host.process().errors();
    host.folder().write("big.txt", std::string(textBytes, 'a'));
    EventStream following(host.port());
    ASSERT_TRUE(following.waitUntilOpen(patienceTimeout));
    ASSERT_TRUE(doneUpTo(host, "warm"));
    const long before = residentKilobytes(host.process().pid());

    for (int n = 0; n < reads; ++n) host.process().writeInput("send f.enabled 1\n");
    ASSERT_TRUE(doneUpTo(host, "read"));
    EXPECT_TRUE(following.waitFor("log", R"("shortened":true)", patienceTimeout)) << "a line says it is cut";
    std::vector<std::unique_ptr<EventStream>> opened;
    for (int n = 0; n < openingStreams; ++n) {
        opened.push_back(std::make_unique<EventStream>(host.port()));
        ASSERT_TRUE(opened.back()->waitUntilOpen(patienceTimeout));
    }
    ASSERT_TRUE(doneUpTo(host, "done"));
    for (auto& stream : opened) {
        // The "patch" event of the mark comes after the replay.
        ASSERT_TRUE(stream->waitFor("patch", "data: {}", patienceTimeout));
        EXPECT_NE(stream->text().find(R"("line":"p.string \"aaaa)"), std::string::npos)
            << "the long lines are replayed, shortened";
        EXPECT_LT(stream->text().size(), mostLogBytesReplayed + 64 * 1024)
            << "the replay is bounded in bytes";
    }
    const long after = residentKilobytes(host.process().pid());
    // Kept whole, the lines alone would take reads * textBytes, and as much
    // again for each stream that opened.
    if (memoryTellsWhatIsHeld) {
        EXPECT_LT(after - before, boundKilobytes) << before << " kB before, " << after << " kB after";
    }
    EXPECT_LT(following.text().size(), static_cast<size_t>(reads) * 4 * mostLogLineBytes)
        << "a stream gets every line shortened";
}

TEST(CanvasLog, aNewStreamIsGivenTheLastLinesOnlyAsFarAsTheirBytesAreBounded) {
    // More lines near the longest than the bytes replayed hold.
    constexpr size_t reads = 2 * mostLogBytesReplayed / mostLogLineBytes;
    CanvasHost host(printedFilePatch, {"--console"});
    ASSERT_TRUE(host.started()) << host.process().errors();
    host.folder().write("big.txt", std::string(2 * mostLogLineBytes, 'a'));
    for (size_t n = 0; n < reads; ++n) host.process().writeInput("send f.enabled 1\n");
    ASSERT_TRUE(doneUpTo(host, "read"));
    EventStream stream(host.port());
    ASSERT_TRUE(stream.waitUntilOpen(patienceTimeout));
    ASSERT_TRUE(doneUpTo(host, "done"));
    ASSERT_TRUE(stream.waitFor("patch", "data: {}", patienceTimeout));
    const std::string replayed = stream.text();
    EXPECT_LT(replayed.size(), mostLogBytesReplayed + 64 * 1024);
    EXPECT_GT(replayed.size(), mostLogBytesReplayed / 2) << "as many lines as the bound holds are replayed";
}

// What changes the patch, and how GET /api/patch shows it: the patch's JSON,
// shared by the requests while nothing changes, is never an old one.
struct PatchChangeCase {
    const char* name;
    std::function<void(CanvasHost&)> change;
    std::function<bool(const json&)> shows;
};

const PatchChangeCase patchChanges[] = {
    {"a value sent",
     [](CanvasHost& host) {
         host.edit({{"op", "value"}, {"module", "n"}, {"value", 9}});
     },
     [](const json& patch) { return patch["modules"][0]["outputs"][0]["value"] == "9"; }},
    {"a move on the console", [](CanvasHost& host) { host.process().writeInput("move n 70 80\n"); },
     [](const json& patch) { return patch["modules"][0]["x"] == 70 && patch["revision"] == 1; }},
    {"a module of the console", [](CanvasHost& host) { host.process().writeInput("module q Print\n"); },
     [](const json& patch) { return patch["modules"].size() == 4; }},
    {"a save after an edit",
     [](CanvasHost& host) {
         host.edit({{"op", "move"}, {"module", "p"}, {"x", 1}, {"y", 1}});
         host.get("/api/patch");
         host.post("/api/save", "");
     },
     [](const json& patch) { return patch["unsaved"] == false && patch["modules"][2]["x"] == 1; }},
};

TEST(CanvasPatchJson, aChangeIsInTheNextPatchAskedFor) {
    for (const PatchChangeCase& c : patchChanges) {
        CanvasHost host(smallCanvasPatch, {"--console"});
        ASSERT_TRUE(host.started()) << host.process().errors();
        // Twice, so that the second is the shared one.
        ASSERT_TRUE(host.get("/api/patch").is_object());
        ASSERT_TRUE(host.get("/api/patch").is_object());
        c.change(host);
        EXPECT_TRUE(waitUntil([&] { return c.shows(host.get("/api/patch")); }, patienceTimeout))
            << c.name << ": " << host.get("/api/patch").dump();
    }
}

TEST(CanvasPatchJson, facesAskedForBareLeaveOutThePinTargetsThatThePageMakesFromThePins) {
    CanvasHost host("load xserver\nmodule s XServer 40 40 120 360\nmodule n Integer 20 20 80 40\n");
    ASSERT_TRUE(host.started()) << host.process().errors();
    const json whole = host.get("/api/patch");
    const json bare = host.get("/api/patch?faces=bare");
    ASSERT_TRUE(whole.is_object() && bare.is_object());
    for (size_t n = 0; n < whole["modules"].size(); ++n) {
        const json& wholeModule = whole["modules"][n];
        const json& bareModule = bare["modules"][n];
        const std::string face = bareModule["face"];
        EXPECT_NE(wholeModule["face"].get<std::string>().find("class=\"pin\""), std::string::npos);
        EXPECT_EQ(face.find("class=\"pin\""), std::string::npos) << face;
        EXPECT_NE(face.find("class=\"frame\""), std::string::npos) << face;
        EXPECT_EQ(bareModule["inputs"], wholeModule["inputs"]);
        EXPECT_EQ(bareModule["outputs"], wholeModule["outputs"]);
    }
    EXPECT_LT(bare.dump().size(), whole.dump().size() * 3 / 4);
    EXPECT_EQ(host.get("/api/patch?faces=whole"), whole) << "only \"bare\" leaves them out";
}

// A page reads the patch without its faces first, then the faces of what it
// shows, a box of the patch at a time.
TEST(CanvasPatchJson, aPatchReadWithoutFacesHasTheRestAndTheFacesOfABoxComeBare) {
    CanvasHost host(
        "module a Integer 20 20 80 40\nmodule b Integer 300 20 80 40\nmodule c Print 20 300 90 60\n");
    ASSERT_TRUE(host.started()) << host.process().errors();
    json bare = host.get("/api/patch?faces=bare");
    json faceless = host.get("/api/patch?faces=none");
    ASSERT_TRUE(bare.is_object() && faceless.is_object());
    json faces = json::object();
    for (json& module : bare["modules"]) {
        faces[module["name"].get<std::string>()] = module["face"];
        module.erase("face");
    }
    EXPECT_EQ(faceless, bare);
    struct BoxCase {
        const char* query;
        std::vector<std::string> shown;
    };
    const BoxCase cases[] = {
        {"left=0&top=0&right=1000&bottom=1000", {"a", "b", "c"}},
        {"left=0&top=0&right=200&bottom=100", {"a"}},
        {"left=101&top=60&right=300&bottom=300", {"b", "c"}},  // their edges touch it
        {"left=-50.5&top=-50&right=0&bottom=0", {}},
    };
    for (const BoxCase& c : cases) {
        json expected = json::object();
        for (const std::string& name : c.shown) expected[name] = faces[name];
        EXPECT_EQ(host.get(std::string("/api/faces?") + c.query),
                  json({{"faces", expected}, {"revision", 0}}))
            << c.query;
    }
    httplib::Client client("127.0.0.1", host.port());
    for (const char* query : {"left=0&top=0&right=10", "left=0&top=0&right=10&bottom=10px",
                              "left=nan&top=0&right=10&bottom=10", "left=&top=0&right=10&bottom=10"}) {
        httplib::Result reply = client.Get(std::string("/api/faces?") + query);
        ASSERT_TRUE(reply) << query;
        EXPECT_EQ(reply->status, 400) << query;
        EXPECT_EQ(json::parse(reply->body, nullptr, false),
                  json({{"error", "the faces' box needs left, top, right and bottom as numbers"}}))
            << query;
    }
}

}  // namespace
