// `patchhost draw`: an SVG picture of a patch.
#include <gtest/gtest.h>

#include <cstdio>

#include "TestSupport.h"
#include "XmlCheck.h"
#include "testing/TempFolder.h"

using namespace std::chrono_literals;

namespace {

const std::string examples = SOURCE_DIR "/examples/";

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
    size_t start = svg.find("<g id=\"" + name + "\">");
    return start == std::string::npos ? std::string() : svg.substr(start, svg.find("</g>", start) - start);
}

TEST(PatchHostDraw, TheDemoIsAWellFormedSvgWithOneFramePerModuleAndTheServersRedSquare) {
    TempFolder folder;
    std::string svg = drawn(examples + "demo.patch", folder);
    std::string reason;
    EXPECT_TRUE(isWellFormedXml(svg, reason)) << reason;
    const char* const modules[] = {"on", "page", "greeting", "srv", "shown"};
    EXPECT_EQ(count(svg, "class=\"frame\""), std::size(modules));
    for (const char* name : modules) EXPECT_EQ(count(moduleGroup(svg, name), "class=\"frame\""), 1u) << name;

    // The square sits depth2 (6) in from the frame's top left corner, red
    // until a client has come.
    std::string server = moduleGroup(svg, "srv");
    int frameX = 0, frameY = 0;
    size_t frame = server.find("class=\"frame\" ");
    ASSERT_NE(frame, std::string::npos);
    ASSERT_EQ(std::sscanf(server.c_str() + frame, "class=\"frame\" x=\"%d\" y=\"%d\"", &frameX, &frameY), 2);
    std::string square = "<rect x=\"" + std::to_string(frameX + 6) + "\" y=\"" + std::to_string(frameY + 6) +
                         "\" width=\"6\" height=\"6\" fill=\"#dc2828\"/>";
    EXPECT_NE(server.find(square), std::string::npos) << server;
    EXPECT_NE(server.find(">XML Server</text>"), std::string::npos);
    EXPECT_NE(server.find(">port: 8080</text>"), std::string::npos);
    EXPECT_NE(moduleGroup(svg, "page").find(">examples/page.html</text>"), std::string::npos);
    EXPECT_EQ(count(svg, "<line "), 7u) << "one line per link";
}

TEST(PatchHostDraw, TextsThatAreNotMarkupOrNotUtf8StayWellFormed) {
    TempFolder folder;
    std::string patch = folder.write("texts.patch",
                                     "module t Text\n"
                                     "  value \"<b>&amp;\\\"</b>\\x01\\n\xff\xc3\x28 caf\xc3\xa9\"\n");
    std::string svg = drawn(patch, folder);
    std::string reason;
    EXPECT_TRUE(isWellFormedXml(svg, reason)) << reason << "\n" << svg;
    EXPECT_NE(svg.find("&lt;b&gt;&amp;amp;"), std::string::npos) << svg;
    EXPECT_NE(svg.find("caf\xc3\xa9"), std::string::npos);
}

TEST(PatchHostDraw, EveryExamplePatchLoadsAndDraws) {
    for (const char* example : {"demo.patch", "xserver.patch", "texttap.patch"}) {
        TempFolder folder;
        std::string reason;
        EXPECT_TRUE(isWellFormedXml(drawn(examples + example, folder), reason)) << example << ": " << reason;
    }
}

}  // namespace
