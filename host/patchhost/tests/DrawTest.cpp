// `patchhost draw`: an SVG picture of a patch.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "TestSupport.h"
#include "testing/TempFolder.h"
#include "testing/XmlCheck.h"

using namespace std::chrono_literals;

namespace {

// Runs the draw command on patches and checks the SVG text that it writes. Each test gets the
// picture through drawn, then either parses it as XML, searches it, or cuts out one module's group
// with moduleGroup to look inside that alone. Positions are read back from the attributes with
// sscanf, so the tests depend on the order and spelling of the attributes as well as on the
// drawing.
const std::string examples = SOURCE_DIR "/examples/";

// Waits for the host to end before reading, so the picture is complete. A failed exit is recorded
// but does not stop the caller, which then gets whatever the folder holds.
std::string drawn(const std::string& patch, TempFolder& folder) {
    auto host = startPatchHost({"draw", patch, "-o", folder.path("patch.svg")});
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    return folder.read("patch.svg");
}

size_t count(const std::string& text, const std::string& part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

// The group that draws the named module.
std::string moduleGroup(const std::string& svg, const std::string& name) {
    // The group ends at the first closing tag after its start, so a module's group must hold no
    // nested group. An unknown name gives an empty string, in which the callers' searches fail.
    size_t start = svg.find("<g id=\"" + name + "\">");
    return start == std::string::npos ? std::string() : svg.substr(start, svg.find("</g>", start) - start);
}

TEST(PatchHostDraw, theDemoIsAWellFormedSvgWithOneFramePerModuleAndTheServersRedSquare) {
    TempFolder folder;
    std::string svg = drawn(examples + "demo.patch", folder);
    std::string reason;
    EXPECT_TRUE(isWellFormedXml(svg, reason)) << reason;
    const char* const modules[] = {"on", "page", "greeting", "srv", "shown"};
    // The total equals the number of modules and each group holds exactly one frame, so no frame
    // can lie outside these five groups.
    EXPECT_EQ(count(svg, "class=\"frame\""), std::size(modules));
    for (const char* name : modules) EXPECT_EQ(count(moduleGroup(svg, name), "class=\"frame\""), 1u) << name;

    // The square sits depth2 (6) in from the frame's top left corner, red
    // until a client has come.
    std::string server = moduleGroup(svg, "srv");
    int frameX = 0, frameY = 0;
    size_t frame = server.find("class=\"frame\" ");
    ASSERT_NE(frame, std::string::npos);
    ASSERT_EQ(std::sscanf(server.c_str() + frame, "class=\"frame\" x=\"%d\" y=\"%d\"", &frameX, &frameY), 2);
    // The place is worked out from the frame just read rather than fixed: a frame at 40,20 needs
    // the square at 46,26.
    std::string square = "<rect x=\"" + std::to_string(frameX + 6) + "\" y=\"" + std::to_string(frameY + 6) +
                         "\" width=\"6\" height=\"6\" fill=\"#dc2828\"/>";
    EXPECT_NE(server.find(square), std::string::npos) << server;
    EXPECT_NE(server.find(">XML Server</text>"), std::string::npos);
    EXPECT_NE(server.find(">port: 8080</text>"), std::string::npos);
    EXPECT_NE(moduleGroup(svg, "page").find(">examples/page.html</text>"), std::string::npos);
    EXPECT_EQ(count(svg, "<line "), 7u) << "one line per link";
}

// Every match of a sscanf format that begins with the marker, read at each place the marker occurs.
template <int N>
std::vector<std::array<double, N>> scanned(const std::string& svg, const std::string& marker,
                                           const char* format) {
    std::vector<std::array<double, N>> found;
    for (size_t at = svg.find(marker); at != std::string::npos; at = svg.find(marker, at + 1)) {
        std::array<double, N> v{};
        // Four addresses are handed over whatever N is, so N must be 4 and the format must have
        // four conversions. A place where fewer numbers can be read is left out of the result.
        if (std::sscanf(svg.c_str() + at, format, &v[0], &v[1], &v[2], &v[3]) == N) found.push_back(v);
    }
    return found;
}

TEST(PatchHostDraw, linksLieAboveTheModulesAndEndOnPinCentresWhosePinsNameTheirTags) {
    TempFolder folder;
    std::string svg = drawn(examples + "demo.patch", folder);
    auto pins = scanned<4>(svg, "<rect class=\"pin\"",
                           "<rect class=\"pin\" x=\"%lf\" y=\"%lf\" width=\"%lf\" height=\"%lf\"");
    auto lines = scanned<4>(svg, "<line ", "<line x1=\"%lf\" y1=\"%lf\" x2=\"%lf\" y2=\"%lf\"");
    // Also keeps the loop below from passing with no lines to check.
    ASSERT_EQ(lines.size(), 7u);
    // A pin at x 10 with width 6 has its centre at 13. The tolerance of 0.01 absorbs the rounding
    // of coordinates written as decimal text.
    auto onAPinCentre = [&](double x, double y) {
        for (const auto& pin : pins)
            if (std::abs(pin[0] + pin[2] / 2 - x) < 0.01 && std::abs(pin[1] + pin[3] / 2 - y) < 0.01)
                return true;
        return false;
    };
    for (const auto& line : lines) {
        EXPECT_TRUE(onAPinCentre(line[0], line[1])) << line[0] << "," << line[1];
        EXPECT_TRUE(onAPinCentre(line[2], line[3])) << line[2] << "," << line[3];
    }
    // SVG paints later elements over earlier ones, so the first line has to come after the last
    // pin's title.
    EXPECT_GT(svg.find("<line "), svg.rfind("</title></rect>")) << "links are drawn after every module";

    std::string server = moduleGroup(svg, "srv");
    for (const char* title :
         {"<title>readInput (integer input 0)</title>", "<title>templateText (string input 1)</title>",
          "<title>real_0 (real output 1)</title>"})
        EXPECT_NE(server.find(title), std::string::npos) << title;
}

TEST(PatchHostDraw, aLegendGivesTheColoursThePinsOfEachKindAreDrawnIn) {
    TempFolder folder;
    std::string svg = drawn(examples + "demo.patch", folder);
    std::string legend = moduleGroup(svg, "legend");
    std::string shown = moduleGroup(svg, "shown");
    // Print's inputs int, real and string, drawn in the order of the legend.
    size_t at = 0;
    for (const char* kind : {"integer", "real", "string"}) {
        size_t label = legend.find(std::string(">") + kind + "</text>");
        ASSERT_NE(label, std::string::npos) << kind;
        // The swatch is the nearest rectangle before its label, hence the search backwards from
        // the label.
        size_t swatch = legend.rfind("<rect ", label);
        // With six hex digits, the 15 characters are seven up to the hash, the digits, the closing
        // quote and the one character after it, which must match in the module too.
        std::string colour = legend.substr(legend.find("fill=\"#", swatch), 15);
        // Each search starts where the last colour was found, which checks the order as well. Once
        // a colour is missing, at is npos and the kinds after it fail too.
        at = shown.find(colour, at);
        EXPECT_NE(at, std::string::npos) << kind << " " << colour << "\n" << shown;
    }
}

TEST(PatchHostDraw, thePictureKeptWithTheDemoIsCurrent) {
    TempFolder folder;
    std::ifstream kept(examples + "demo.svg");
    std::ostringstream text;
    text << kept.rdbuf();
    // The comparison is byte for byte, so any change to the drawing or to the demo patch that
    // alters the picture fails here until the kept file is made anew. A kept file that cannot be
    // read counts as empty and fails as well.
    EXPECT_EQ(text.str(), drawn(examples + "demo.patch", folder))
        << "examples/demo.svg is stale: run make picture";
}

TEST(PatchHostDraw, textsThatAreNotMarkupOrNotUtf8StayWellFormed) {
    TempFolder folder;
    // The quote, \x01 and \n reach the patch as escapes, the other bytes raw. XML 1.0 forbids the
    // character 1, ff never occurs in UTF-8, and c3 needs a continuation byte, which 28 is not; c3
    // a9 is a valid pair and must survive.
    std::string patch = folder.write("texts.patch",
                                     "module t Text\n"
                                     "  value \"<b>&amp;\\\"</b>\\x01\\n\xff\xc3\x28 caf\xc3\xa9\"\n");
    std::string svg = drawn(patch, folder);
    std::string reason;
    EXPECT_TRUE(isWellFormedXml(svg, reason)) << reason << "\n" << svg;
    // The value holds a literal &amp; that is text, not markup, so its ampersand is escaped once
    // more.
    EXPECT_NE(svg.find("&lt;b&gt;&amp;amp;"), std::string::npos) << svg;
    EXPECT_NE(svg.find("caf\xc3\xa9"), std::string::npos);
}

TEST(PatchHostDraw, everyExamplePatchLoadsAndDraws) {
    for (const char* example : {"demo.patch", "xserver.patch", "texttap.patch"}) {
        // A fresh folder for each example, so that a draw that writes nothing cannot pass on the
        // picture of the one before.
        TempFolder folder;
        std::string reason;
        EXPECT_TRUE(isWellFormedXml(drawn(examples + example, folder), reason)) << example << ": " << reason;
    }
}

}  // namespace
