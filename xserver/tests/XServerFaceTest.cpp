// The face: its texts, the state square, and where pins and links meet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../XServer.h"
#include "tarnel/JPatch.h"
#include "tarnel/JProperty.h"
#include "testing/LoopbackClient.h"
#include "testing/SideOperations.h"

using namespace std::chrono_literals;

namespace {

// An XServer drawn at a fixed extent, which lets the tests reach the host's
// own area and point operations to compare with.
class FaceProbe : public SideOperations<XServer> {
public:
    // A server thread calls the module's virtual operations: it ends before this class goes.
    ~FaceProbe() override { endServerThread(); }
    // Set by a test before it paints. getIExtent answers with it whatever its arguments, so the
    // expected square follows from this rectangle alone.
    JRect extent;
    JRect getIExtent(double, double, double) override { return extent; }
};

// Sets the host's square size for one test.
class SquareSize {
public:
    // depth2 is static, so the change reaches all modules; the destructor restores it even when a
    // failed ASSERT leaves the test early.
    explicit SquareSize(int size) : saved_(JModuleObj::depth2) { JModuleObj::depth2 = size; }
    ~SquareSize() { JModuleObj::depth2 = saved_; }

private:
    int saved_;
};

// Keeps the order of drawing, so that a test can tell the title from the port line by index.
std::vector<JDrawing> texts(const JGraphics& g) {
    std::vector<JDrawing> found;
    for (const JDrawing& d : g.drawings())
        if (d.kind == JDrawing::text) found.push_back(d);
    return found;
}

// What paint draws beyond the host's own drawing of the module.
std::vector<JDrawing> drawnOverTheHost(FaceProbe& module) {
    JGraphics host;
    JRegion region;
    // The qualified call goes past the override to the host's own paint, with the same arguments
    // as the module's paint below.
    module.JModuleObj::paint(host, 0, 0, region, 1);
    JGraphics g;
    module.paint(g, 0, 0, region, 1);
    // Cuts the host's drawings off the front by number alone: with 5 from the host and 6 from the
    // module, the one at index 5 is left. This needs a paint that makes the host's drawings first
    // and leaves none out; with fewer, the start would lie past the end.
    std::vector<JDrawing> all = g.drawings();
    return std::vector<JDrawing>(all.begin() + static_cast<long>(host.drawings().size()), all.end());
}

}  // namespace

TEST(XServerFace, theFaceShowsTheTitleAboveThePortSetting) {
    XServer module;
    JGraphics g;
    // The expected rows fit integer parts of the height: 120 / 12 = 10 and 120 / 2 = 60 below y =
    // 20 give 30 and 80, each 120 / 3 = 40 high.
    module.draw(g, 7, 20, 90, 120);
    std::vector<JDrawing> drawn = texts(g);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].label, "XML Server");
    EXPECT_EQ(drawn[0].rect, JRect(7, 30, 90, 40));
    EXPECT_EQ(drawn[1].label, "port: 80");
    EXPECT_EQ(drawn[1].rect, JRect(7, 80, 90, 40));

    JIntegerProperty port("port", 8080, 80, 10000);
    module.updateProperty(port);
    JGraphics again;
    // A height of 13 shows the rounding down: 13 / 12 = 1, 13 / 2 = 6, 13 / 3 = 4.
    module.draw(again, 0, 0, 50, 13);
    drawn = texts(again);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].rect, JRect(0, 1, 50, 4));
    EXPECT_EQ(drawn[1].label, "port: 8080");
    EXPECT_EQ(drawn[1].rect, JRect(0, 6, 50, 4));
}

TEST(XServerFace, theStateSquareShowsOnlyWhenTheModuleIsMoreThanThreeSquaresLarge) {
    SquareSize size(4);
    struct Case {
        JRect extent;
        bool square;
    };
    // Three squares of 4 make 12: a side of exactly 12 is too small, whichever side it is, and 13
    // is the first that suffices.
    const Case cases[] = {
        {JRect(0, 0, 12, 40), false},
        {JRect(0, 0, 40, 12), false},
        {JRect(0, 0, 13, 40), true},
        {JRect(100, 50, 13, 13), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.extent.width) + " by " + std::to_string(c.extent.height));
        FaceProbe module;
        module.extent = c.extent;
        std::vector<JDrawing> drawn = drawnOverTheHost(module);
        if (!c.square) {
            EXPECT_TRUE(drawn.empty());
            continue;
        }
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].kind, JDrawing::fillRect);
        EXPECT_EQ(drawn[0].rect, JRect(c.extent.x + 4, c.extent.y + 4, 4, 4));
        EXPECT_EQ(drawn[0].color, JColor::red);
    }
}

TEST(XServerFace, theSquareTurnsGreenOnceAClientHasBeenSeen) {
    FaceProbe module;
    // The square's size is the host's own here, so 60 must be more than three times it for the
    // square to show.
    module.extent = JRect(0, 0, 60, 60);
    module.port = freePort();
    JPatch::send(module, 0, 1);
    LoopbackClient client = LoopbackClient::whenListening(module.port, 5000ms);
    ASSERT_TRUE(client.send("GET /i HTTP/1.0\r\n\r\n"));
    // The server thread sets requestSeen before it reads the request, so the end of the connection
    // is late enough to paint without another wait.
    EXPECT_TRUE(client.receiveAll(5000ms).closedByServer);
    std::vector<JDrawing> drawn = drawnOverTheHost(module);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].color, JColor::green);
}

// Faces are numbered 0 for left, 1 for top and 3 for bottom, as the host operations compared with
// show.
TEST(XServerFace, pinsLieOnTheRowsOfTheirFaces) {
    FaceProbe module;
    module.x = 40;
    module.y = 30;
    module.width = 120;
    module.height = 360;
    JLinkObj link(&module, 0, &module, 0);

    for (int input = 0; input < 2; ++input) {
        SCOPED_TRACE(input);
        EXPECT_EQ(module.inputFace(input), 1);
        EXPECT_EQ(module.inputArea(input), module.topArea(input, 0, 2, 0.25, 0.5, 6));
        EXPECT_EQ(module.inputPoint(input, link), module.topPoint(input, link, 0, 2, 0.25, 0.5));
    }
    for (int input = 2; input < 32; ++input) {
        SCOPED_TRACE(input);
        EXPECT_EQ(module.inputFace(input), 0);
        EXPECT_EQ(module.inputArea(input), module.leftArea(input, 2, 31, 0.1, 0.8, 6));
        EXPECT_EQ(module.inputPoint(input, link), module.leftPoint(input, link, 2, 31, 0.1, 0.8));
    }
    // Outputs 0 to 299 belong to the right face, three for each of 100 triples; 300 is the first
    // after them.
    EXPECT_EQ(module.outputFace(300), 3);
    EXPECT_EQ(module.outputArea(300), module.bottomArea(300, 300, 1, 0.25, 0.5, 6));
    EXPECT_EQ(module.outputPoint(300, link), module.bottomPoint(300, link, 300, 1, 0.25, 0.5));
}

TEST(XServerFace, theRightFaceHasThreePlacesForEachValueTripleShown) {
    FaceProbe module;
    module.width = 120;
    module.height = 360;
    JLinkObj link(&module, 0, &module, 0);
    for (int triples : {1, 100}) {
        SCOPED_TRACE(triples);
        JIntegerProperty setting("numberOutputValues", triples, 1, 100);
        module.updateProperty(setting);
        // With one triple the face has 3 places, yet outputs 30 and 299 are asked for too: an
        // output past the last place follows the same rule.
        for (int output : {0, 1, 2, 30, 299}) {
            SCOPED_TRACE(output);
            EXPECT_EQ(module.outputFace(output), 2);
            EXPECT_EQ(module.outputArea(output), module.rightArea(output, 0, 3 * triples, 0.1, 0.8, 6));
            EXPECT_EQ(module.outputPoint(output, link),
                      module.rightPoint(output, link, 0, 3 * triples, 0.1, 0.8));
        }
    }
    // The number of places shows: the same output lies elsewhere with 3 and with 300.
    EXPECT_FALSE(module.rightArea(2, 0, 3, 0.1, 0.8, 6) == module.rightArea(2, 0, 300, 0.1, 0.8, 6));
}

TEST(XServerFace, aHugeLoadedNumberOfTriplesStillLaysOutTheRightFace) {
    FaceProbe module;
    // Written straight to the field, without updateProperty. Three places for each triple would
    // make 6,000,000,000, more than a 32-bit int can hold.
    module.numberOutputValues = 2000000000;
    JFRect area = module.outputArea(0);
    EXPECT_EQ(area.x, module.x + module.width);
    EXPECT_GE(area.y, module.y);
    EXPECT_LE(area.y, module.y + module.height);
}
