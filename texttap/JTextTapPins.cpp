// Pins as data: their tags, value kinds and the rows they sit on, and the
// hand-over of output values to links.
#include "tarnel/JDataType.h"
#include "tarnel/JLinkObj.h"
#include "tarnel/JPinRow.h"
#include "texttap/JTextTapObj.h"

namespace {

// Pin 0 of each direction has a face of its own; the others share the second row.
constexpr PinRow fileNameRow{leftFace, 0, 1, 0.1, 0.8};
constexpr PinRow switchRow{topFace, 1, 2, 0.25, 0.5};
constexpr PinRow textRow{rightFace, 0, 1, 0.1, 0.8};
constexpr PinRow fileIsOpenRow{bottomFace, 1, 1, 0.1, 0.8};

}  // namespace

std::vector<JPin> JTextTapObj::inputPins() {
    return {{"filename", JStringData::id, fileNameRow},
            {"enabled", JIntegerData::id, switchRow},
            {"tick", JIntegerData::id, switchRow}};
}

std::vector<JPin> JTextTapObj::outputPins() {
    return {{"text", JStringData::id, textRow}, {"file_is_open", JIntegerData::id, fileIsOpenRow}};
}

void JTextTapObj::access(int output, JLinkObj&, const JDataType& data) {
    if (output == textOutput) handOut(data, text);
    if (output == fileIsOpenOutput) handOut(data, fileIsOpen);
}

bool JTextTapObj::inputAllowed(int input) { return inputSet(input).size() == 0; }
