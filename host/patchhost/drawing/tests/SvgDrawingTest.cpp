/*
 * Checks the SVG text of moduleSvg and patchSvg by searching it for expected fragments and passing
 * it to isWellFormedXml. The tests build a fresh JPatch, add modules and links to it, and stop at
 * a null module before dereferencing it. Writing supplies a face with chosen bytes and PinTable
 * one with chosen pins, while fillOf turns a ValueKind into the fill attribute that the squares
 * and the legend have to carry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "basis/ValueKinds.h"
#include "drawing/SvgDrawing.h"
#include "tarnel/JPatch.h"
#include "testing/PinTable.h"
#include "testing/XmlCheck.h"

namespace {

// A module whose face is one text, whatever bytes it holds.
class Writing : public JAddObj {
public:
    explicit Writing(std::string text) : text_(std::move(text)) {}
    const char* className() const override { return "Writing"; }
    JObject* clone() const override { return new Writing(*this); }
    // The text gets the whole rectangle of the face, and its bytes go to drawText unchanged, so
    // any replacing or escaping seen in the picture happened while the SVG was written.
    void draw(JGraphics g, int x, int y, int width, int height) override {
        drawText(g, JString(text_), JRect(x, y, width, height));
    }

private:
    std::string text_;
};

// A case passes when the face contains shown. As shown runs from the '>' that ends the opening tag
// to </text>, it matches the entire content of the element, so a stray character before or after
// the text fails too.
struct TextCase {
    const char* name;
    std::string drawn;
    std::string shown;
};

// "\?" for '?': "??" before "<" would be a trigraph.
const TextCase textCases[] = {
    {"markup", "a<b>&c", ">a&lt;b&gt;&amp;c</text>"},
    {"quotes", "say \"hi\"", ">say &quot;hi&quot;</text>"},
    // As the XServer's pages escape it: one escaper for markup.
    {"an apostrophe", "it's", ">it&#39;s</text>"},
    {"control bytes and DEL", "tab\there\x01\x7f", ">tab\?here\?\?</text>"},
    {"UTF-8 of two, three and four bytes", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
     ">caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80</text>"},
    {"bytes that start no sequence", "\xff\xfe\x80", ">\?\?\?</text>"},
    {"an overlong form", "\xc0\xaf", ">\?\?</text>"},
    {"a surrogate", "\xed\xa0\x80", ">\?\?\?</text>"},
    {"a sequence broken by the next character", "\xe2\x82x", ">\?\?x</text>"},
    {"a sequence cut off by the end of the text", "end\xe2\x82", ">end\?\?</text>"},
};

TEST(SvgDrawing, aFaceShowsAnyTextAsWellFormedXmlKeepingItsUtf8) {
    for (const TextCase& c : textCases) {
        JPatch patch;
        std::string error;
        JModuleObj* module = patch.add("w", std::make_unique<Writing>(c.drawn), error);
        ASSERT_NE(module, nullptr) << error;
        std::string face = moduleSvg(*module);
        EXPECT_NE(face.find(c.shown), std::string::npos) << c.name << "\n" << face;
        std::string reason;
        // The face is a group without a root of its own kind, so it is wrapped in an svg element
        // as it would stand in a picture.
        EXPECT_TRUE(isWellFormedXml("<svg>" + face + "</svg>", reason)) << c.name << ": " << reason;
    }
}

// The colour of a kind in the table, as SVG writes it.
std::string fillOf(const ValueKind& kind) {
    // Two digits for each part, as the drawing writes them: a red of 8 has to give "08", or the
    // search would miss the square.
    char text[32];
    std::snprintf(text, sizeof text, "fill=\"#%02x%02x%02x\"", kind.red, kind.green, kind.blue);
    return text;
}

TEST(SvgDrawing, eachPinIsASquareInItsKindsColourTitledByItsNameKindSideAndNumber) {
    JPatch patch;
    std::string error;
    // The second input has no name and the second output repeats the name "x". Both are expected
    // to be titled by their number, 1, while the first "x" keeps its name.
    JModuleObj* module = patch.add(
        "m",
        std::make_unique<PinTable>(std::vector<PinTable::Pin>{{"a", integerKind.id}, {"", realKind.id}},
                                   std::vector<PinTable::Pin>{{"x", textKind.id}, {"x", realKind.id}}),
        error);
    ASSERT_NE(module, nullptr) << error;
    std::string face = moduleSvg(*module);
    const std::pair<const char*, const ValueKind&> pins[] = {
        {"<title>a (integer input 0)</title>", integerKind},
        {"<title>1 (real input 1)</title>", realKind},
        {"<title>x (string output 0)</title>", textKind},
        {"<title>1 (real output 1)</title>", realKind},
    };
    for (const auto& [title, kind] : pins) {
        size_t target = face.find(title);
        ASSERT_NE(target, std::string::npos) << title << "\n" << face;
        // The host paints the square first; the target over it has its place.
        size_t place = face.rfind("<rect class=\"pin\"", target);
        // The title lies inside its pin's rect, so the nearest such rect before it is the right
        // one. 17 is the length of the searched opening, which leaves x, y, width and height with
        // their leading space. Put after "<rect", they must match a coloured square exactly.
        std::string at = face.substr(place + 17, face.find(" fill=", place) - place - 17);
        size_t square = face.find("<rect" + at + " " + fillOf(kind));
        EXPECT_NE(square, std::string::npos) << title << ": no square" << at << " " << fillOf(kind) << "\n"
                                             << face;
    }
}

TEST(SvgDrawing, aPatchIsDrawnWithLinksBetweenPinCentresAndALegendOfTheKindsInTheirColours) {
    JPatch patch;
    std::string error;
    JModuleObj* text = patch.add("s", "Text", error);
    JModuleObj* print = patch.add("p", "Print", error);
    ASSERT_TRUE(text && print) << error;
    // Moves the second module away from the first, so that the link's two ends differ clearly.
    print->x = 200;
    ASSERT_TRUE(patch.link(*text, 0, *print, 2, error)) << error;
    std::string svg = patchSvg(patch);
    std::string reason;
    EXPECT_TRUE(isWellFormedXml(svg, reason)) << reason << "\n" << svg;

    JLinkObj& link = *patch.links().front();
    JFPoint from = outputCentre(*text, 0, link), to = inputCentre(*print, 2, link);
    char line[128];
    // %g is also the format of the drawing's own numbers, so the coordinates compare as text.
    std::snprintf(line, sizeof line, "<line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\"", from.x, from.y, to.x,
                  to.y);
    EXPECT_NE(svg.find(line), std::string::npos) << line << "\n" << svg;
    // The text's output square: 6 wide at x 80, y 17.
    EXPECT_EQ(from.x, 83);
    // Half the square is added to its corner: 80 + 6 / 2 = 83 across and 17 + 6 / 2 = 20 down.
    EXPECT_EQ(from.y, 20);

    std::string legend = svg.substr(svg.find("<g id=\"legend\">"));
    size_t at = 0;
    for (const ValueKind& kind : valueKinds) {
        // Each search starts from the swatch found before, so the legend must follow the order of
        // the table.
        at = legend.find(fillOf(kind), at);
        ASSERT_NE(at, std::string::npos) << kind.name << "\n" << legend;
        // Its swatch, then its name.
        size_t label = legend.find("</text>", at);
        // The '>' in front makes the comparison cover the whole label and not just its ending.
        std::string name = std::string(">") + kind.name;
        EXPECT_EQ(legend.substr(label - name.size(), name.size()), name) << legend;
    }
}

// Places no patch file holds still draw: a module's own property or code
// may put it there, and the sums of the drawing must not overflow.
TEST(SvgDrawing, aModuleAnywhereWithAnySizeIsDrawnAsWellFormedXml) {
    struct Place {
        double x, y, width, height;
    };
    // In the second row x + width is 4294967294, more than a 32-bit int holds; in the third the
    // same sum exceeds even a double. The last row is NaN, for which every ordering comparison is
    // false.
    const Place places[] = {
        {1e6, -1e6, 1e6, 1e6},
        {2147483647, 2147483647, 2147483647, 2147483647},
        {1e308, -1e308, 1e308, 1e308},
        {-1e308, 1e308, -1e308, 0},
        {std::nan(""), std::nan(""), std::nan(""), std::nan("")},
    };
    for (const Place& place : places) {
        JPatch patch;
        std::string error;
        JModuleObj* text = patch.add("s", "Text", error);
        JModuleObj* print = patch.add("p", "Print", error);
        ASSERT_TRUE(text && print) << error;
        ASSERT_TRUE(patch.link(*text, 0, *print, 2, error)) << error;
        // Set after linking, so the link too is drawn from an extreme place, to a module left at
        // its default one.
        text->x = place.x;
        text->y = place.y;
        text->width = place.width;
        text->height = place.height;
        std::string reason;
        EXPECT_TRUE(isWellFormedXml(patchSvg(patch), reason)) << place.x << ": " << reason;
        EXPECT_TRUE(isWellFormedXml(moduleSvg(*text), reason)) << place.x << ": " << reason;
    }
}

}  // namespace
