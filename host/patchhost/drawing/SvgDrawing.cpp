#include "drawing/SvgDrawing.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "basis/MarkupText.h"
#include "basis/Utf8.h"
#include "basis/ValueKinds.h"
#include "hostside/GuardedCalls.h"
#include "hostside/JModuleHostSide.h"
#include "hostside/JPinNames.h"
#include "patch/TextFile.h"
#include "tarnel/JValue.h"

namespace {

// Room around the drawing, and below each module for its name.
constexpr int margin = 20;
constexpr int captionSize = 11;
constexpr int captionGap = 14;
// A face text fits its rectangle: at most this share of the height, and
// glyphs taken as this share of the font size wide.
constexpr double textHeightShare = 0.6;
constexpr double glyphWidthShare = 0.6;
constexpr double smallestFont = 4;
// The legend of the value kinds' colours, under the drawing.
constexpr int legendGap = 16;
constexpr int legendSwatch = 8;
constexpr int legendEntryWidth = 70;
// In doubles: the sums of a module's place and size, or of a link's ends,
// stay exact and cannot overflow.
struct Bounds {
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    void add(double x, double y) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
    void add(const JRect& r) {
        add(r.x, r.y);
        add(double(r.x) + r.width, double(r.y) + r.height);
    }
};

// The text with what is no character of XML as '?': control characters
// and bytes that are not UTF-8, whatever a module draws.
std::string xmlCharacters(const std::string& text) {
    std::string kept;
    for (size_t at = 0; at < text.size(); ++at) {
        unsigned char c = static_cast<unsigned char>(text[at]);
        if (c < 0x20 || c == 0x7f) {
            kept += '?';
        } else if (c < 0x80) {
            kept += static_cast<char>(c);
        } else if (size_t length = utf8SequenceAt(text, at).length) {
            kept.append(text, at, length);
            at += length - 1;
        } else {
            kept += '?';
        }
    }
    return kept;
}

// A text of the picture, well-formed XML whatever its bytes.
std::string xmlText(const std::string& text) { return escapedForMarkup(xmlCharacters(text)); }

std::string colour(const JColor& c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r & 0xff, c.g & 0xff, c.b & 0xff);
    return text;
}

// A number of the picture: six significant digits are finer than a pixel.
std::string svgNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string rectAttributes(double x, double y, double width, double height) {
    return "x=\"" + svgNumber(x) + "\" y=\"" + svgNumber(y) + "\" width=\"" + svgNumber(width) +
           "\" height=\"" + svgNumber(height) + "\"";
}

std::string rectAttributes(const JRect& r) { return rectAttributes(r.x, r.y, r.width, r.height); }

std::string textElement(const std::string& label, const JRect& r, const JColor& c) {
    double size =
        std::max(smallestFont, std::min(r.height * textHeightShare,
                                        r.width / (glyphWidthShare * std::max<size_t>(label.size(), 1))));
    return "<text x=\"" + svgNumber(r.x + r.width / 2.0) + "\" y=\"" + svgNumber(r.y + r.height / 2.0) +
           "\" font-size=\"" + svgNumber(size) + "\" fill=\"" + colour(c) +
           "\" text-anchor=\"middle\" dominant-baseline=\"central\">" + xmlText(label) + "</text>\n";
}

std::string drawingElement(const JDrawing& d) {
    switch (d.kind) {
        case JDrawing::fillRect:
            return "<rect " + rectAttributes(d.rect) + " fill=\"" + colour(d.color) + "\"/>\n";
        case JDrawing::frameRect:
            return "<rect class=\"frame\" " + rectAttributes(d.rect) + " fill=\"none\" stroke=\"" +
                   colour(d.color) + "\"/>\n";
        case JDrawing::text:
            return textElement(d.label, d.rect, d.color);
    }
    return std::string();
}

// Where a link ends: the centre of the pin's square, or the point the module
// gives when the pin has no place on its face.
JFPoint pinCentre(const JFRect& area, const JFPoint& point) {
    if (area.width <= 0) return point;
    return JFPoint(area.x + area.width / 2, area.y + area.height / 2);
}

// An invisible square over a pin that shows its name (pinTag) when pointed at.
std::string pinTarget(const JFRect& area, const std::string& tag, int kind, const std::string& side, int n) {
    if (area.width <= 0) return std::string();
    std::string place = std::string(kindName(kind)) + " " + side + " " + std::to_string(n);
    return "<rect class=\"pin\" x=\"" + svgNumber(area.x) + "\" y=\"" + svgNumber(area.y) + "\" width=\"" +
           svgNumber(area.width) + "\" height=\"" + svgNumber(area.height) +
           "\" fill=\"none\" pointer-events=\"all\"><title>" + xmlText(tag) + " (" + place +
           ")</title></rect>\n";
}

// The square of an output past outputCount, which the host's painting of
// the module leaves out, in its kind's colour.
std::string pinSquare(const JFRect& area, int kind) {
    return "<rect " +
           rectAttributes(std::round(area.x), std::round(area.y), std::round(area.width),
                          std::round(area.height)) +
           " fill=\"" + colour(kindColor(kind)) + "\"/>\n";
}

// The pins' targets, where they are asked for, and the squares of the
// outputs past outputCount, which the face shows either way.
std::string pinTargets(JModuleObj& module, PinTargets asked) {
    const bool included = asked == PinTargets::included;
    std::string targets;
    for (int n = 0; included && n < module.inputCount; ++n)
        targets += pinTarget(module.inputArea(n), pinTag(module, n, false), module.inputType(n), "input", n);
    for (int n = 0; included && n < module.outputCount; ++n)
        targets +=
            pinTarget(module.outputArea(n), pinTag(module, n, true), module.outputType(n), "output", n);
    for (int n : module.outputsPastCount()) {
        targets += pinSquare(module.outputArea(n), module.outputType(n));
        if (included)
            targets +=
                pinTarget(module.outputArea(n), pinTag(module, n, true), module.outputType(n), "output", n);
    }
    return targets;
}

std::string moduleGroup(JModuleObj& module, Bounds& bounds, PinTargets targets) {
    JGraphics graphics;
    JRegion region;
    guardModuleCall(module, {"paint"}, [&] { module.paint(graphics, 0, 0, region, 1); });
    JRect extent = module.getIExtent(0, 0, 1);
    std::string group = "<g id=\"" + xmlText(hostSide(module).name()) + "\">\n<title>" +
                        xmlText(hostSide(module).name()) + " (" + xmlText(module.className()) + ")</title>\n";
    for (const JDrawing& drawing : graphics.drawings()) {
        group += drawingElement(drawing);
        bounds.add(drawing.rect);
    }
    group += pinTargets(module, targets);
    const double captionTop = double(extent.y) + extent.height + captionGap / 2;
    group += "<text x=\"" + svgNumber(extent.x) + "\" y=\"" + svgNumber(captionTop + captionSize) +
             "\" font-size=\"" + svgNumber(captionSize) + "\" fill=\"#555555\">" +
             xmlText(hostSide(module).name()) + "</text>\n</g>\n";
    bounds.add(extent.x, captionTop);
    bounds.add(double(extent.x) + extent.width, captionTop + captionGap);
    return group;
}

std::string linkLine(JLinkObj& link, Bounds& bounds) {
    JFPoint from = outputCentre(*link.from, link.output, link);
    JFPoint to = inputCentre(*link.to, link.input, link);
    bounds.add(from.x, from.y);
    bounds.add(to.x, to.y);
    return "<line x1=\"" + svgNumber(from.x) + "\" y1=\"" + svgNumber(from.y) + "\" x2=\"" + svgNumber(to.x) +
           "\" y2=\"" + svgNumber(to.y) + "\" stroke=\"#888888\" stroke-width=\"1.5\"/>\n";
}

std::string legend(Bounds& bounds) {
    std::string group = "<g id=\"legend\">\n";
    double x = bounds.left, y = bounds.bottom + legendGap;
    for (const ValueKind& kind : valueKinds) {
        group += "<rect " + rectAttributes(x, y, legendSwatch, legendSwatch) + " fill=\"" +
                 colour(kindColor(kind.id)) + "\"/>\n<text x=\"" + svgNumber(x + legendSwatch + 4) +
                 "\" y=\"" + svgNumber(y + legendSwatch) + "\" font-size=\"" + svgNumber(captionSize) +
                 "\" fill=\"#555555\">" + kind.name + "</text>\n";
        bounds.add(x + legendEntryWidth, y + legendSwatch);
        x += legendEntryWidth;
    }
    return group + "</g>\n";
}

}  // namespace

JFPoint inputCentre(JModuleObj& module, int input, JLinkObj& link) {
    return pinCentre(module.inputArea(input), module.inputPoint(input, link));
}

JFPoint outputCentre(JModuleObj& module, int output, JLinkObj& link) {
    return pinCentre(module.outputArea(output), module.outputPoint(output, link));
}

std::string moduleSvg(JModuleObj& module, PinTargets targets) {
    Bounds bounds;
    return moduleGroup(module, bounds, targets);
}

std::string patchSvg(JPatch& patch) {
    Bounds bounds;
    std::string modules, links;
    for (JModuleObj* module : patch.modules()) modules += moduleGroup(*module, bounds, PinTargets::included);
    for (const auto& link : patch.links()) links += linkLine(*link, bounds);
    if (bounds.left > bounds.right) bounds = Bounds{0, 0, 0, 0};
    std::string kinds = legend(bounds);
    const double viewX = bounds.left - margin, viewY = bounds.top - margin;
    const double viewWidth = bounds.right - bounds.left + 2 * margin;
    const double viewHeight = bounds.bottom - bounds.top + 2 * margin;
    std::string box =
        svgNumber(viewX) + " " + svgNumber(viewY) + " " + svgNumber(viewWidth) + " " + svgNumber(viewHeight);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" +
           box + "\" width=\"" + svgNumber(viewWidth) + "\" height=\"" + svgNumber(viewHeight) +
           "\" font-family=\"sans-serif\">\n<rect " + rectAttributes(viewX, viewY, viewWidth, viewHeight) +
           " fill=\"#f4f4f0\"/>\n" + modules + links + kinds + "</svg>\n";
}

bool writeSvgFile(JPatch& patch, const std::string& path, std::string& error) {
    return writeTextFile(path, patchSvg(patch), error);
}
