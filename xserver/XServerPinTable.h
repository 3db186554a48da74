#pragma once

// The pins of the XServer module as data. Tags, kinds, faces, areas and
// points all read these tables, so the pin operations cannot drift apart.

#include "XServer.h"
#include "tarnel/JPinRow.h"

namespace xserverpins {

// The pins offered to the host. Outputs 0 to 30 are offered; the other value
// outputs and requestTrigger exist, but no link can start at them.
constexpr int inputPinCount = 32;
constexpr int offeredOutputCount = 31;
constexpr int pinSize = 6;

constexpr int readInputPin = 0;
constexpr int templateTextPin = 1;

// The value outputs come in triples k: 3k integer, 3k + 1 real, 3k + 2 string.
constexpr int tripleSize = 3;
constexpr int valueOutputCount = tripleSize * XServer::outputValueCount;

// What requestTrigger hands to a receiver: the trigger carries no value of
// its own, and 1 reads as "on" at any integer input.
constexpr int requestTriggerValue = 1;

// The kinds of a triple, in output order, with the prefix of their tags.
struct ValueKind {
    const char* tagPrefix;
    int kind;
};
extern const ValueKind tripleKinds[tripleSize];

// The place in a triple of the value kind given.
int triplePosition(int kind);

// A run of inputs of one kind on one row of the face. A run of one pin has
// its tag; the pins of a longer run are named by the prefix and their index
// in the run.
struct InputRun {
    int first;
    int count;
    const char* tag;
    int kind;
    const PinRow& row;
};

// The run that holds input; an input outside 0 to 31 counts as the nearest one.
const InputRun& inputRun(int input);

// The row of output for a module showing numberOutputValues triples.
PinRow outputRow(int output, int numberOutputValues);

}  // namespace xserverpins
