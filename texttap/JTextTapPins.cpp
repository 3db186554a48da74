// Pins as data: their tags and value kinds, the rows they sit on, and the
// hand-over of output values to links.
#include <cstddef>
#include <iterator>

#include "tarnel/JDataType.h"
#include "tarnel/JLinkObj.h"
#include "tarnel/JPinRow.h"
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
    if (output == textOutput) handOut(data, text);
    if (output == fileIsOpenOutput) handOut(data, fileIsOpen);
}

bool JTextTapObj::inputAllowed(int input) { return inputSet(input).size() == 0; }

JFRect JTextTapObj::inputArea(int input) { return rowArea(input, rowOf(inputRows, input), pinSize); }

JFRect JTextTapObj::outputArea(int output) { return rowArea(output, rowOf(outputRows, output), pinSize); }

int JTextTapObj::inputFace(int input) { return rowOf(inputRows, input).face; }

int JTextTapObj::outputFace(int output) { return rowOf(outputRows, output).face; }

JFPoint JTextTapObj::inputPoint(int input, JLinkObj& link) {
    return rowPoint(input, link, rowOf(inputRows, input));
}

JFPoint JTextTapObj::outputPoint(int output, JLinkObj& link) {
    return rowPoint(output, link, rowOf(outputRows, output));
}
