#include "tarnel/JHostModules.h"

#include <climits>
#include <iterator>

#include "fundor/JLineQueue.h"
#include "fundor/JPersistence.h"
#include "fundor/PatchFormat.h"
#include "hostside/JModuleHostSide.h"
#include "hostside/JPinNames.h"

namespace {

// The size of a built-in module on the canvas, until the patch gives it one.
constexpr double builtInWidth = 80;
constexpr double builtInHeight = 40;

}  // namespace

JSourceObj::JSourceObj(JValue value) : value_(std::move(value)) {
    outputCount = 1;
    width = builtInWidth;
    height = builtInHeight;
}

JString JSourceObj::outputTag(int) { return "out"; }

int JSourceObj::outputType(int) { return kindOf(value_); }

void JSourceObj::access(int, JLinkObj&, const JDataType& data) {
    if (auto* integer = std::get_if<int>(&value_))
        handOut(data, *integer);
    else if (auto* real = std::get_if<double>(&value_))
        handOut(data, *real);
    else
        handOut(data, JString(std::get<std::string>(value_)));
}

JArray JSourceObj::getProperties() {
    JArray properties = JModuleObj::getProperties();
    if (auto* integer = std::get_if<int>(&value_))
        properties.append(JIntegerProperty("value", *integer, INT_MIN, INT_MAX));
    else if (auto* text = std::get_if<std::string>(&value_))
        properties.append(JStringProperty("value", JString(*text)));
    else
        properties.append(JStringProperty("value", JString(formatReal(std::get<double>(value_)))));
    return properties;
}

bool JSourceObj::updateProperty(JProperty& property) {
    if (JModuleObj::updateProperty(property)) return true;
    if (property.getName() != "value") return false;
    if (auto* number = dynamic_cast<JIntegerProperty*>(&property)) {
        if (kindOf(value_) != JIntegerData::id) return false;
        value_ = number->value;
    } else if (auto* text = dynamic_cast<JStringProperty*>(&property)) {
        JValue parsed;
        if (!parseJValue(kindOf(value_), text->value.str(), parsed)) return false;
        value_ = parsed;
    } else {
        return false;
    }
    repaint();
    return true;
}

void JSourceObj::draw(JGraphics g, int x, int y, int width, int height) {
    drawText(g, JString(std::string(className()) + " " + formatJValue(value_)), JRect(x, y, width, height));
}

void JSourceObj::writeContent(JOutputStream& out) {
    JAddObj::writeContent(out);
    if (auto* integer = std::get_if<int>(&value_)) {
        putInteger(out, "value", *integer);
    } else if (auto* real = std::get_if<double>(&value_)) {
        putReal(out, "value", *real);
    } else {
        JString text(std::get<std::string>(value_));
        putObject(out, "value", text);
    }
}

void JSourceObj::readContent(JDictionary& in) {
    JAddObj::readContent(in);
    if (auto* integer = std::get_if<int>(&value_)) {
        value_ = getInteger(in, "value", *integer);
    } else if (auto* real = std::get_if<double>(&value_)) {
        value_ = getReal(in, "value", *real);
    } else if (auto* text = dynamic_cast<JString*>(getObject(in, "value"))) {
        value_ = text->str();
    }
}

namespace {

// The inputs of a Print, in input order: one of each kind.
struct PrintPin {
    const char* tag;
    int kind;
};
constexpr PrintPin printPins[] = {
    {"int", JIntegerData::id},
    {"real", JRealData::id},
    {"string", JStringData::id},
};
constexpr int printPinCount = static_cast<int>(std::size(printPins));

const PrintPin* findPrintPin(int input) {
    return input >= 0 && input < printPinCount ? &printPins[input] : nullptr;
}

}  // namespace

JPrintObj::JPrintObj() {
    inputCount = printPinCount;
    width = builtInWidth;
    height = builtInHeight;
}

JString JPrintObj::inputTag(int input) {
    const PrintPin* pin = findPrintPin(input);
    return pin ? pin->tag : "";
}

int JPrintObj::inputType(int input) {
    const PrintPin* pin = findPrintPin(input);
    return pin ? pin->kind : JIntegerData::id;
}

void JPrintObj::engine(int input, JLinkObj& link) {
    const PrintPin* pin = findPrintPin(input);
    if (!pin) return;
    JValue value = fetchValue(pin->kind, link);
    JLineQueue::standardOutput().writeLine(pinName(*this, input, false) + " " + formatJValue(value));
}

void JPrintObj::draw(JGraphics g, int x, int y, int width, int height) {
    drawText(g, "Print", JRect(x, y, width, height));
}

REGISTER_MODULE(JIntegerSourceObj);
REGISTER_MODULE(JRealSourceObj);
REGISTER_MODULE(JTextSourceObj);
REGISTER_MODULE(JPrintObj);
