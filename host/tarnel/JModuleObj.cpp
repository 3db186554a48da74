#include "tarnel/JModuleObj.h"

#include <algorithm>
#include <cmath>

#include "hostside/GuardedCalls.h"
#include "hostside/JModuleHostSide.h"
#include "tarnel/JValue.h"

int JModuleObj::depth2 = 6;

namespace {

// A new module's size on the canvas, until the patch gives it one.
constexpr double defaultWidth = 100;
constexpr double defaultHeight = 60;

// The default pins: inputs on the left face, outputs on the right, each row
// over the middle of its side, each pin a square of defaultPinSize.
constexpr double defaultRowStart = 0.1;
constexpr double defaultRowLength = 0.8;
constexpr int defaultPinSize = 6;

// The range of the framework's properties: a place within coordinateLimit of
// the origin either way, a size of at least smallestSize up to coordinateLimit.
constexpr int coordinateLimit = 100000;
constexpr int smallestSize = 1;

// Device units stay this far from 0, so that the sums a face makes of a few
// of them (x + width) stay within an int wherever a module is placed.
constexpr double deviceLimit = 1 << 26;

int toDevice(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::lround(std::clamp(value, -deviceLimit, deviceLimit)));
}

}  // namespace

void JViewObj::paint(JGraphics, double, double, JRegion&, double) {}

JModuleObj::JModuleObj() : hostSide_(std::make_unique<JModuleHostSide>()) {
    width = defaultWidth;
    height = defaultHeight;
}

JModuleObj::JModuleObj(const JModuleObj& other)
    : JViewObj(other),
      inputCount(other.inputCount),
      outputCount(other.outputCount),
      hostSide_(std::make_unique<JModuleHostSide>()) {}

JModuleObj& JModuleObj::operator=(const JModuleObj& other) {
    if (this != &other) {
        JViewObj::operator=(other);
        inputCount = other.inputCount;
        outputCount = other.outputCount;
    }
    return *this;
}

JModuleObj::~JModuleObj() = default;

JRect JModuleObj::getIExtent(double a, double b, double c) {
    return JRect(toDevice((x + a) * c), toDevice((y + b) * c), toDevice(width * c), toDevice(height * c));
}

void JModuleObj::paint(JGraphics g, double a, double b, JRegion&, double c) {
    JRect extent = getIExtent(a, b, c);
    g.setJColor(JColor::white);
    g.fillRect(extent.x, extent.y, extent.width, extent.height);
    g.setJColor(JColor::black);
    g.frameRect(extent.x, extent.y, extent.width, extent.height);
    auto drawPin = [&](const JFRect& area, int kind) {
        if (area.width <= 0) return;  // a pin with no place on its face
        g.setJColor(kindColor(kind));
        g.fillRect(toDevice((area.x + a) * c), toDevice((area.y + b) * c), toDevice(area.width * c),
                   toDevice(area.height * c));
    };
    for (int n = 0; n < inputCount; ++n) drawPin(inputArea(n), inputType(n));
    for (int n = 0; n < outputCount; ++n) drawPin(outputArea(n), outputType(n));
    g.setJColor(JColor::black);
    // A face that throws is left as far as it was drawn.
    guardModuleCall(*this, {"draw"}, [&] { draw(g, extent.x, extent.y, extent.width, extent.height); });
}

JArray JModuleObj::getProperties() {
    JArray properties;
    properties.append(JIntegerProperty("x", toDevice(x), -coordinateLimit, coordinateLimit));
    properties.append(JIntegerProperty("y", toDevice(y), -coordinateLimit, coordinateLimit));
    properties.append(JIntegerProperty("width", toDevice(width), smallestSize, coordinateLimit));
    properties.append(JIntegerProperty("height", toDevice(height), smallestSize, coordinateLimit));
    return properties;
}

bool JModuleObj::updateProperty(JProperty& property) {
    auto* number = dynamic_cast<JIntegerProperty*>(&property);
    if (!number) return false;
    JString name = property.getName();
    double* field = name == "x"        ? &x
                    : name == "y"      ? &y
                    : name == "width"  ? &width
                    : name == "height" ? &height
                                       : nullptr;
    if (!field) return false;
    *field = number->value;
    repaint();
    return true;
}

JString JModuleObj::inputTag(int) { return JString(); }
JString JModuleObj::outputTag(int) { return JString(); }
int JModuleObj::inputType(int) { return JIntegerData::id; }
int JModuleObj::outputType(int) { return JIntegerData::id; }
void JModuleObj::draw(JGraphics, int, int, int, int) {}
void JModuleObj::access(int, JLinkObj&, const JDataType&) {}
bool JModuleObj::inputAllowed(int) { return true; }
bool JModuleObj::outputAllowed(int) { return true; }
JFRect JModuleObj::inputArea(int input) {
    return leftArea(input, 0, inputCount, defaultRowStart, defaultRowLength, defaultPinSize);
}
JFRect JModuleObj::outputArea(int output) {
    return rightArea(output, 0, outputCount, defaultRowStart, defaultRowLength, defaultPinSize);
}
int JModuleObj::inputFace(int) { return leftFace; }
int JModuleObj::outputFace(int) { return rightFace; }
JFPoint JModuleObj::inputPoint(int input, JLinkObj& link) {
    return leftPoint(input, link, 0, inputCount, defaultRowStart, defaultRowLength);
}
JFPoint JModuleObj::outputPoint(int output, JLinkObj& link) {
    return rightPoint(output, link, 0, outputCount, defaultRowStart, defaultRowLength);
}
void JModuleObj::engine(int, JLinkObj&) {}
std::vector<int> JModuleObj::outputsPastCount() { return {}; }
JString JModuleObj::whereToConnect(const JString&) { return JString(); }
JString JModuleObj::fileToRead() { return JString(); }

void JModuleObj::broadcast(int output) { hostSide_->broadcast(*this, output); }

void JModuleObj::repaint() { hostSide_->countRepaint(*this); }

JFocusSet& JModuleObj::inputSet(int input) { return hostSide_->inputSet(input); }

void JModuleObj::drawText(JGraphics g, JString text, JRect rect) { g.drawText(text.str(), rect); }
