#pragma once

// The pins of the XServer module as data. Tags, kinds, faces, areas and
// points all read these tables, so the pin operations cannot drift apart.

#include <vector>

#include "XServer.h"
#include "tarnel/JPin.h"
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

// The pins, each with its tag, kind and row: 32 inputs; the 300 value
// outputs, which sit in the row that numberOutputValues lays out
// (valueOutputRow), and requestTrigger.
std::vector<JPin> inputPins();
std::vector<JPin> outputPins();

// The first value input: int_0, then real_0 and string_0 ten pins apart.
constexpr int firstValueInput = 2;

// The row of output for a module showing numberOutputValues triples.
PinRow valueOutputRow(int output, int numberOutputValues);

}  // namespace xserverpins
