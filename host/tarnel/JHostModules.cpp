#include "tarnel/JHostModules.h"

#include <climits>
#include <limits>

#include "fundor/JLineQueue.h"
#include "fundor/JPersistence.h"
#include "fundor/PatchFormat.h"
#include "hostside/JModuleHostSide.h"
#include "hostside/JPinNames.h"

namespace {

// The size of a built-in module on the canvas, until the patch gives it one.
constexpr double builtInWidth = 80;
constexpr double builtInHeight = 40;

// The saved "value" of a source, of the kind of its class.
JSetting valueSetting(int kind) {
    auto get = [](JModuleObj& m) { return static_cast<JSourceObj&>(m).value(); };
    auto set = [](JModuleObj& m, const JValue& v) { static_cast<JSourceObj&>(m).setValue(v); };
    if (kind == JIntegerData::id)
        return JSetting(JSettingKind::integer, "value", 0, INT_MIN, INT_MAX, get, set);
    if (kind == JRealData::id)
        return JSetting(JSettingKind::real, "value", 0.0, std::numeric_limits<double>::lowest(),
                        std::numeric_limits<double>::max(), get, set);
    return JSetting(JSettingKind::text, "value", std::string(), 0, 0, get, set);
}

}  // namespace

JSourceObj::JSourceObj(JValue value) : value_(std::move(value)) {
    declarePins({}, {{"out", kindOf(value_)}});
    declareSettings({valueSetting(kindOf(value_))});
    width = builtInWidth;
    height = builtInHeight;
}

void JSourceObj::access(int, JLinkObj&, const JDataType& data) { handOutValue(data, value_); }

void JSourceObj::draw(JGraphics g, int left, int top, int faceWidth, int faceHeight) {
    drawText(g, JString(std::string(className()) + " " + formatJValue(value_)),
             JRect(left, top, faceWidth, faceHeight));
}

JPrintObj::JPrintObj() {
    // One input of each kind.
    declarePins({{"int", JIntegerData::id}, {"real", JRealData::id}, {"string", JStringData::id}}, {});
    width = builtInWidth;
    height = builtInHeight;
}

void JPrintObj::engine(int input, JLinkObj& link) {
    if (input < 0 || input >= inputCount) return;
    JValue value = fetchValue(inputType(input), link);
    JLineQueue::standardOutput().writeLine(fullTag(*this, input, false) + " " + formatJValue(value));
}

void JPrintObj::draw(JGraphics g, int left, int top, int faceWidth, int faceHeight) {
    drawText(g, "Print", JRect(left, top, faceWidth, faceHeight));
}

namespace {

// Under the names that patches give them, which are not their C++ names
// that REGISTER_MODULE would hold them to.
const JModuleRegistration registeredHostClasses[] = {
    {"Integer", [] { return JIntegerSourceObj().Register(); }},
    {"Real", [] { return JRealSourceObj().Register(); }},
    {"Text", [] { return JTextSourceObj().Register(); }},
    {"Print", [] { return JPrintObj().Register(); }},
};

}  // namespace
