// Pins as data: their tags and value kinds, the rows they sit on, and the
// hand-over of output values to links.
#include <cstddef>
#include <iterator>

#include "tarnel/JDataType.h"
#include "tarnel/JLinkObj.h"
#include "texttap/JTextTapObj.h"

namespace {

struct Pin {
    const char* tag;
    int kind;
};

constexpr Pin inputPins[] = {
    {"filename", JStringData::id},
    {"enabled", JIntegerData::id},
    {"tick", JIntegerData::id},
};

constexpr Pin outputPins[] = {
    {"text", JStringData::id},
    {"file_is_open", JIntegerData::id},
};

static_assert(std::size(inputPins) == JTextTapObj::inputPinCount);
static_assert(std::size(outputPins) == JTextTapObj::outputPinCount);

// Face codes as the host takes them.
enum Face { leftFace = 0, topFace = 1, rightFace = 2, bottomFace = 3 };

// A row of pins on one face as the host's side operations take it: the pin
// in its first place, the number of places, and where the row begins and
// how much of the side it covers, as fractions of the side.
struct PinRow {
    int face;
    int first;
    int places;
    double start;
    double length;
};

// Pin 0 of each direction has a face of its own; the others share the second row.
constexpr PinRow inputRows[] = {
    {leftFace, 0, 1, 0.1, 0.8},
    {topFace, 1, 2, 0.25, 0.5},
};

constexpr PinRow outputRows[] = {
    {rightFace, 0, 1, 0.1, 0.8},
    {bottomFace, 1, 1, 0.1, 0.8},
};

// Side of the square that marks a pin, in canvas units.
constexpr int pinSize = 6;

const PinRow& rowOf(const PinRow (&rows)[2], int pin) { return rows[pin < 1 ? 0 : 1]; }

template <std::size_t count>
const Pin* findPin(const Pin (&pins)[count], int index) {
    return index >= 0 && index < static_cast<int>(count) ? &pins[index] : nullptr;
}

// Pins outside the tables are of the integer kind, as the host's default.
int kindOf(const Pin* pin) { return pin ? pin->kind : JIntegerData::id; }

// Writes value through a receiver's wrapper when the wrapper is of the kind
// that holds it; a wrapper of another kind has no storage for it.
template <typename Data, typename Value>
void handOut(const JDataType& data, const Value& value) {
    if (data.type() == Data::id) static_cast<Value&>(static_cast<const Data&>(data)) = value;
}

}  // namespace

// Only the pins in the tables have a tag.
JString JTextTapObj::inputTag(int input) {
    const Pin* pin = findPin(inputPins, input);
    return pin ? JString(pin->tag, plainTextMode) : JString();
}

JString JTextTapObj::outputTag(int output) {
    const Pin* pin = findPin(outputPins, output);
    return pin ? JString(pin->tag, plainTextMode) : JString();
}

int JTextTapObj::inputType(int input) { return kindOf(findPin(inputPins, input)); }

int JTextTapObj::outputType(int output) { return kindOf(findPin(outputPins, output)); }

void JTextTapObj::access(int output, JLinkObj&, const JDataType& data) {
    if (output == textOutput) handOut<JStringData>(data, text);
    if (output == fileIsOpenOutput) handOut<JIntegerData>(data, fileIsOpen);
}

bool JTextTapObj::inputAllowed(int input) { return inputSet(input).size() == 0; }

JFRect JTextTapObj::inputArea(int input) {
    const PinRow& row = rowOf(inputRows, input);
    if (row.face == leftFace) return leftArea(input, row.first, row.places, row.start, row.length, pinSize);
    return topArea(input, row.first, row.places, row.start, row.length, pinSize);
}

JFRect JTextTapObj::outputArea(int output) {
    const PinRow& row = rowOf(outputRows, output);
    if (row.face == rightFace)
        return rightArea(output, row.first, row.places, row.start, row.length, pinSize);
    return bottomArea(output, row.first, row.places, row.start, row.length, pinSize);
}

int JTextTapObj::inputFace(int input) { return rowOf(inputRows, input).face; }

int JTextTapObj::outputFace(int output) { return rowOf(outputRows, output).face; }

JFPoint JTextTapObj::inputPoint(int input, JLinkObj& link) {
    const PinRow& row = rowOf(inputRows, input);
    if (row.face == leftFace) return leftPoint(input, link, row.first, row.places, row.start, row.length);
    return topPoint(input, link, row.first, row.places, row.start, row.length);
}

JFPoint JTextTapObj::outputPoint(int output, JLinkObj& link) {
    const PinRow& row = rowOf(outputRows, output);
    if (row.face == rightFace) return rightPoint(output, link, row.first, row.places, row.start, row.length);
    return bottomPoint(output, link, row.first, row.places, row.start, row.length);
}
