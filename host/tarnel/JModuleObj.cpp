/*
 * Holds the default behaviour of a module: its place and size, its declared pins and settings, its
 * painting, and the entry to broadcasting. declarePins() and declareSettings() build tables that
 * the tag, type, row, property, save and load methods read later, and that copies of the module
 * share. What belongs to one module alone, such as its links and its problem text, sits in the
 * host side, which broadcast(), repaint() and inputSet() pass on to. A class registers only once
 * declarationFault() finds nothing wrong with its tables.
 */
#include "tarnel/JModuleObj.h"

#include <algorithm>
#include <cmath>

#include "fundor/JClassRegistry.h"
#include "fundor/JPatchLock.h"
#include "fundor/PatchText.h"
#include "hostside/GuardedCalls.h"
#include "hostside/JModuleHostSide.h"
#include "tarnel/JValue.h"
#include "tarnel/TarnelLimits.h"

int JModuleObj::depth2 = 6;

namespace {

// A new module's size on the canvas, until the patch gives it one.
constexpr double defaultWidth = 100;
constexpr double defaultHeight = 60;

// The default pins: inputs on the left face, outputs on the right, each row
// over the middle of its side, each pin a square of defaultPinSize.
constexpr double defaultRowStart = 0.1;
// Starting at 0.1 and running over 0.8 leaves a tenth of the side free at each end.
constexpr double defaultRowLength = 0.8;
constexpr int defaultPinSize = 6;

// The range of the framework's properties is what a patch file holds: a
// place within mostPropertyCoordinate (TarnelLimits.h) of the origin either
// way, a size of at least smallestSize up to it.
constexpr int smallestSize = 1;

// Rounds to the nearest unit, halves away from zero: 2.5 gives 3 and -2.5 gives -3. NaN is caught
// first because clamp would let it through, and the clamp comes before the rounding because a
// value too large for the integer type has no defined result.
int toDevice(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::lround(std::clamp(value, -mostDeviceUnits, mostDeviceUnits)));
}

}  // namespace

void JViewObj::paint(JGraphics, double, double, JRegion&, double) {}

JModuleObj::JModuleObj() : hostSide_(std::make_unique<JModuleHostSide>()) {
    width = defaultWidth;
    height = defaultHeight;
}

// The copy shares the declared tables but gets a host side of its own, so links and problem text
// are not carried over from the module it was cloned from.
JModuleObj::JModuleObj(const JModuleObj& other)
    : JViewObj(other),
      inputCount(other.inputCount),
      outputCount(other.outputCount),
      hostSide_(std::make_unique<JModuleHostSide>()),
      pins_(other.pins_),
      settings_(other.settings_) {}

// The host side is left out on purpose of the assignment: this module keeps its own links while it
// takes over the other's place, counts and tables.
JModuleObj& JModuleObj::operator=(const JModuleObj& other) {
    if (this != &other) {
        JViewObj::operator=(other);
        inputCount = other.inputCount;
        outputCount = other.outputCount;
        pins_ = other.pins_;
        settings_ = other.settings_;
    }
    return *this;
}

JModuleObj::~JModuleObj() = default;

// The offset is added before scaling: x = 10, a = 5 and c = 2 give a left edge of 30, and a width
// of 100 becomes 200. Position and size are rounded separately, so the right edge can differ by a
// unit from the rounded sum.
JRect JModuleObj::getIExtent(double a, double b, double c) {
    return JRect(toDevice((x + a) * c), toDevice((y + b) * c), toDevice(width * c), toDevice(height * c));
}

// Later drawing covers earlier: the white body, its black frame, the pins, and last the module's
// own face.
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
    // The pins left their kind's colour set; the face receives a copy of g and so starts in black.
    g.setJColor(JColor::black);
    // A face that throws is left as far as it was drawn.
    guardModuleCall(*this, {"draw"}, [&] { draw(g, extent.x, extent.y, extent.width, extent.height); });
}

void JModuleObj::declarePins(std::vector<JPin> inputs, std::vector<JPin> outputs) {
    // The counts are read before the vectors are moved into the table, which would leave nothing
    // to count.
    inputCount = static_cast<int>(inputs.size());
    outputCount = static_cast<int>(outputs.size());
    pins_ = std::make_shared<const DeclaredPins>(DeclaredPins{std::move(inputs), std::move(outputs)});
}

// savedOrder holds pointers into declared->settings, so they are taken only after the vector has
// reached its final place, and it must not grow or be replaced afterwards. An empty order means
// the order of declaration. Otherwise only the named settings are saved, in the order given, and a
// name that matches no setting is skipped.
void JModuleObj::declareSettings(std::vector<JSetting> settings, std::vector<std::string> savedOrder) {
    auto declared = std::make_shared<DeclaredSettings>();
    declared->settings = std::move(settings);
    for (const JSetting& setting : declared->settings) declared->savedOrder.push_back(&setting);
    if (!savedOrder.empty()) {
        declared->savedOrder.clear();
        for (const std::string& name : savedOrder)
            for (const JSetting& setting : declared->settings)
                if (setting.name() == name) declared->savedOrder.push_back(&setting);
    }
    for (const JSetting& setting : declared->settings) setting.setDefault(*this);
    settings_ = std::move(declared);
}

const std::vector<JSetting>& JModuleObj::declaredSettings() const {
    // Static, so that a module without settings can still return a reference that stays valid.
    static const std::vector<JSetting> none;
    return settings_ ? settings_->settings : none;
}

JArray JModuleObj::settingProperties() {
    JArray properties;
    for (const JSetting& setting : declaredSettings()) properties.append(*setting.property(*this));
    return properties;
}

// The first setting of that name decides. A refused value gives false without a repaint, just as
// an unknown name does.
bool JModuleObj::updateSetting(JProperty& property) {
    const JString name = property.getName();
    for (const JSetting& setting : declaredSettings()) {
        if (name != setting.name().c_str()) continue;
        if (!setting.take(*this, property)) return false;
        repaint();
        return true;
    }
    return false;
}

void JModuleObj::saveSettings(JOutputStream& out) {
    if (!settings_) return;
    for (const JSetting* setting : settings_->savedOrder) setting->save(*this, out);
}

// Goes through every declared setting, also those that a given savedOrder leaves out of the saved
// content.
void JModuleObj::loadSettings(JDictionary& in) {
    for (const JSetting& setting : declaredSettings()) setting.load(*this, in);
}

JArray JAddObj::getProperties() {
    JArray properties = JModuleObj::getProperties();
    for (const JSetting& setting : declaredSettings()) properties.append(*setting.property(*this));
    return properties;
}

bool JAddObj::updateProperty(JProperty& property) {
    // The framework's own properties are tried first, so an integer setting named "x", "y",
    // "width" or "height" would move or resize the module and never reach updateSetting().
    return JModuleObj::updateProperty(property) || updateSetting(property);
}

void JAddObj::writeContent(JOutputStream& out) {
    JModuleObj::writeContent(out);
    saveSettings(out);
}

void JAddObj::readContent(JDictionary& in) {
    JModuleObj::readContent(in);
    loadSettings(in);
}

// Checked against the table and not against inputCount, since the count can change after the
// declaration. Null stands for an undeclared pin, and the callers then fall back on a default.
const JPin* JModuleObj::inputPin(int input) const {
    if (!pins_ || input < 0 || input >= static_cast<int>(pins_->inputs.size())) return nullptr;
    return &pins_->inputs[static_cast<size_t>(input)];
}

const JPin* JModuleObj::outputPin(int output) const {
    if (!pins_ || output < 0 || output >= static_cast<int>(pins_->outputs.size())) return nullptr;
    return &pins_->outputs[static_cast<size_t>(output)];
}

JArray JModuleObj::getProperties() {
    JArray properties;
    properties.append(JIntegerProperty("x", toDevice(x), -mostPropertyCoordinate, mostPropertyCoordinate));
    properties.append(JIntegerProperty("y", toDevice(y), -mostPropertyCoordinate, mostPropertyCoordinate));
    properties.append(JIntegerProperty("width", toDevice(width), smallestSize, mostPropertyCoordinate));
    properties.append(JIntegerProperty("height", toDevice(height), smallestSize, mostPropertyCoordinate));
    return properties;
}

// A property of another type is refused before its name is looked at. The name then picks the
// field to write, and an unknown name leaves the module unchanged, so that JAddObj can go on to
// the settings.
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

JString JModuleObj::inputTag(int input) {
    const JPin* pin = inputPin(input);
    return pin ? JString(pin->tag) : JString();
}
JString JModuleObj::outputTag(int output) {
    const JPin* pin = outputPin(output);
    return pin ? JString(pin->tag) : JString();
}
int JModuleObj::inputType(int input) {
    const JPin* pin = inputPin(input);
    // An input without a declaration counts as an integer input.
    return pin ? pin->kind : JIntegerData::id;
}
int JModuleObj::outputType(int output) {
    const JPin* pin = outputPin(output);
    return pin ? pin->kind : JIntegerData::id;
}
void JModuleObj::draw(JGraphics, int, int, int, int) {}
void JModuleObj::access(int, JLinkObj&, const JDataType&) {}
bool JModuleObj::inputAllowed(int) { return true; }
bool JModuleObj::outputAllowed(int) { return true; }
PinRow JModuleObj::inputRow(int input) {
    const JPin* pin = inputPin(input);
    // Without a row of its own, a pin joins one row of inputCount pins on the left face. The count
    // is read at each call, so the default row spreads anew when the count changes.
    return pin && pin->row ? *pin->row : PinRow{leftFace, 0, inputCount, defaultRowStart, defaultRowLength};
}
PinRow JModuleObj::outputRow(int output) {
    const JPin* pin = outputPin(output);
    return pin && pin->row ? *pin->row : PinRow{rightFace, 0, outputCount, defaultRowStart, defaultRowLength};
}
// Area, face and point all start from the same row, which keeps the drawn pin and the end of its
// link together.
JFRect JModuleObj::inputArea(int input) { return rowArea(input, inputRow(input), defaultPinSize); }
JFRect JModuleObj::outputArea(int output) { return rowArea(output, outputRow(output), defaultPinSize); }
int JModuleObj::inputFace(int input) { return inputRow(input).face; }
int JModuleObj::outputFace(int output) { return outputRow(output).face; }
JFPoint JModuleObj::inputPoint(int input, JLinkObj& link) { return rowPoint(input, link, inputRow(input)); }
JFPoint JModuleObj::outputPoint(int output, JLinkObj& link) {
    return rowPoint(output, link, outputRow(output));
}
void JModuleObj::engine(int, JLinkObj&) {}
std::vector<int> JModuleObj::outputsPastCount() { return {}; }
JString JModuleObj::whereToConnect(const JString&) { return JString(); }
JString JModuleObj::fileToRead() { return JString(); }
void JModuleObj::start() {}

// A faulty declaration is reported and gives null before JObject::Register() is reached.
char* JModuleObj::Register() {
    if (std::string fault = declarationFault(); !fault.empty()) {
        leaveClassOut(className(), "the class '" + std::string(className()) + "' " + fault);
        return nullptr;
    }
    return JObject::Register();
}

// An output may be sent on if it lies within the current count, is in the declared table, or is
// listed by outputsPastCount(). With three declared outputs and outputCount lowered to 1, output 2
// still passes through the table.
bool JModuleObj::broadcasts(int output) {
    if (output >= 0 && output < outputCount) return true;
    if (outputPin(output)) return true;
    const std::vector<int> pastCount = outputsPastCount();
    return std::find(pastCount.begin(), pastCount.end(), output) != pastCount.end();
}

// The lock is held from the check through the delivery, so the counts cannot change in between.
void JModuleObj::broadcast(int output) {
    // The pin counts change under the patch lock only.
    JPatchLock::Hold patch;
    if (broadcasts(output))
        hostSide_->broadcast(*this, output);
    else
        hostSide_->dropStrayBroadcast(*this, output);
}

void JModuleObj::repaint() { hostSide_->countRepaint(*this); }

void JModuleObj::showProblem(const JString& text) { hostSide_->setProblem(text.str()); }

// An empty text stands for no problem, so showProblem() with an empty text clears it too.
void JModuleObj::clearProblem() { hostSide_->setProblem(std::string()); }

JFocusSet& JModuleObj::inputSet(int input) { return hostSide_->inputSet(input); }

void JModuleObj::drawText(JGraphics g, JString text, JRect rect) { g.drawText(text.str(), rect); }
