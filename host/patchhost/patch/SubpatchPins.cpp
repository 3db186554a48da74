/*
 * Implements the two modules that stand for a subpatch's pins. An Inlet stores the value passed to
 * it and broadcasts it inside the patch, while an Outlet fetches what arrives and hands it to its
 * receiver. Both declare their single pin again whenever the kind may have changed.
 */
#include "patch/SubpatchPins.h"

#include "fundor/JObject.h"

namespace {

// The size of a pin module on the canvas, until the patch gives it one.
constexpr double pinModuleWidth = 80;
constexpr double pinModuleHeight = 30;

// A value of the kind, for a pin that has passed nothing yet.
JValue emptyValue(int kind) {
    if (kind == JRealData::id) return 0.0;
    if (kind == JStringData::id) return std::string();
    return 0;
}

}  // namespace

// A choice outside 0 to 2 counts as integer; 1, for example, gives JRealData::id.
int subpatchPinKind(int choice) {
    static constexpr int kinds[] = {JIntegerData::id, JRealData::id, JStringData::id};
    return choice >= 0 && choice < 3 ? kinds[choice] : JIntegerData::id;
}

JSubpatchPinObj::JSubpatchPinObj() {
    declareSettings({JSetting::choice("kind", &JSubpatchPinObj::kindChoice, subpatchPinKinds, 0)});
    width = pinModuleWidth;
    height = pinModuleHeight;
}

void JSubpatchPinObj::draw(JGraphics g, int left, int top, int faceWidth, int faceHeight) {
    drawText(g, JString(std::string(className()) + " " + subpatchPinKinds[kindChoice]),
             JRect(left, top, faceWidth, faceHeight));
}

void JSubpatchPinObj::readContent(JDictionary& in) {
    JAddObj::readContent(in);
    // Comes after the base class has read the settings, since the pin's type depends on
    // kindChoice.
    declarePinsOfKind();
}

bool JSubpatchPinObj::updateProperty(JProperty& property) {
    if (!JAddObj::updateProperty(property)) return false;
    declarePinsOfKind();
    return true;
}

// Called here and not in the base constructor, where the function is still pure virtual.
JInletObj::JInletObj() : value_(0) { declarePinsOfKind(); }

void JInletObj::declarePinsOfKind() {
    declarePins({}, {{"out", kind()}});
    // A stored value of the old kind would no longer fit the pin; one of the same kind is kept.
    if (kindOf(value_) != kind()) value_ = emptyValue(kind());
}

void JInletObj::pass(const JValue& value) {
    value_ = value;
    broadcast(0);
}

void JInletObj::access(int, JLinkObj&, const JDataType& data) { handOutValue(data, value_); }

JOutletObj::JOutletObj() { declarePinsOfKind(); }

void JOutletObj::declarePinsOfKind() { declarePins({{"in", kind()}}, {}); }

void JOutletObj::engine(int input, JLinkObj& link) {
    // Without a receiver, as in a copy, the value is dropped.
    if (input != 0 || !receiver_) return;
    receiver_(fetchValue(kind(), link));
}

namespace {

const JModuleRegistration registeredPinClasses[] = {
    {"Inlet", [] { return JInletObj().Register(); }},
    {"Outlet", [] { return JOutletObj().Register(); }},
};

}  // namespace
