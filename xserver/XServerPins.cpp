// Pins and data exchange: tags, kinds, the values that arrive on the inputs
// and the values handed to the links of the outputs.
#include <algorithm>
#include <climits>
#include <mutex>
#include <string>

#include "XServer.h"
#include "XServerPinTable.h"
#include "pictel/JComponent.h"
#include "tarnel/JDataType.h"
#include "tarnel/JLinkObj.h"

namespace xserverpins {

namespace {

// The left face has one place more than it has value inputs: the last place
// stays empty.
constexpr PinRow controlRow{topFace, readInputPin, 2, 0.25, 0.5};
constexpr PinRow valueInputRow{leftFace, firstValueInput, 31, 0.1, 0.8};
constexpr PinRow triggerRow{bottomFace, XServer::requestTriggerOutput, 1, 0.25, 0.5};
constexpr double valueOutputStart = 0.1;
constexpr double valueOutputLength = 0.8;

}  // namespace

const ValueKind tripleKinds[tripleSize] = {
    {"int_", JIntegerData::id}, {"real_", JRealData::id}, {"string_", JStringData::id}};

int triplePosition(int kind) {
    int position = 0;
    while (position < tripleSize - 1 && tripleKinds[position].kind != kind) ++position;
    return position;
}

std::vector<JPin> inputPins() {
    std::vector<JPin> pins{{"readInput", JIntegerData::id, controlRow},
                           {"templateText", JStringData::id, controlRow}};
    for (const ValueKind& kind : tripleKinds)
        for (int k = 0; k < XServer::inputValueCount; ++k)
            pins.emplace_back(kind.tagPrefix + std::to_string(k), kind.kind, valueInputRow);
    return pins;
}

std::vector<JPin> outputPins() {
    std::vector<JPin> pins;
    for (int k = 0; k < XServer::outputValueCount; ++k)
        for (const ValueKind& kind : tripleKinds)
            pins.emplace_back(kind.tagPrefix + std::to_string(k), kind.kind);
    pins.emplace_back("requestTrigger", JIntegerData::id, triggerRow);
    return pins;
}

PinRow valueOutputRow(int output, int numberOutputValues) {
    if (output >= valueOutputCount) return triggerRow;
    // A loaded setting has no upper bound; its places must still fit an int.
    const long long places = std::min<long long>(1LL * tripleSize * numberOutputValues, INT_MAX);
    return {rightFace, 0, static_cast<int>(places), valueOutputStart, valueOutputLength};
}

}  // namespace xserverpins

using namespace xserverpins;

namespace {

// A value input: fetched into a local, then stored, and passed on to the
// output of the same kind and index while synchOutputsWithInputs is set.
// The broadcast comes after the lock is let go: the value may come back.
template <typename Value>
void receiveValue(XServer& module, JLinkObj& link, Value& input, Value& output, int outputPin) {
    const Value value = link.fetch<Value>();
    bool passOn = false;
    {
        std::lock_guard<JCriticalSection> hold(module.valueLock);
        input = value;
        passOn = module.synchOutputsWithInputs;
        if (passOn) output = value;
    }
    if (passOn) module.broadcast(outputPin);
}

// readInput switches the server: on while it is stopped starts it on the
// port of this moment, off while it runs closes it.
void receiveReadInput(XServer& module, JLinkObj& link) {
    const int value = link.fetch<int>();
    module.serverSwitch.readInputIs(value);
    const bool on = module.serverSwitch.isOn();
    if (value != 0 && !on) {
        int port = 0;
        {
            std::lock_guard<JCriticalSection> hold(module.valueLock);
            port = module.port;
        }
        module.startServer(port);
    } else if (value == 0 && on) {
        module.close();
    }
}

void receiveTemplate(XServer& module, JLinkObj& link) {
    const JString text = link.fetch<JString>();
    const bool traced = module.debug;
    if (traced) {
        JComponent::debug("templateText is:");
        JComponent::debug(text);
    }
    {
        std::lock_guard<JCriticalSection> hold(module.valueLock);
        module.templateText = text;
    }
    module.compileTemplate();
    if (traced) {
        JString compiled;
        {
            std::lock_guard<JCriticalSection> hold(module.valueLock);
            compiled = JString(module.templateFormat);
        }
        JComponent::debug(compiled);
    }
    module.expandTemplate();
}

// Value input k of a kind; its output is 3k plus the place of its kind in a triple.
void receiveValueInput(XServer& module, int input, JLinkObj& link) {
    const int kind = module.inputType(input);
    const int k = (input - firstValueInput) % XServer::inputValueCount;
    const int output = tripleSize * k + triplePosition(kind);
    switch (kind) {
        case JIntegerData::id:
            receiveValue(module, link, module.inputInts[k], module.outputInts[k], output);
            break;
        case JRealData::id:
            receiveValue(module, link, module.inputReals[k], module.outputReals[k], output);
            break;
        case JStringData::id:
            receiveValue(module, link, module.inputStrings[k], module.outputStrings[k], output);
            break;
    }
}

}  // namespace

std::vector<int> XServer::outputsPastCount() { return {requestTriggerOutput}; }

bool XServer::inputAllowed(int input) {
    return input >= 0 && input < inputPinCount && inputSet(input).size() == 0;
}

void XServer::engine(int input, JLinkObj& link) {
    if (input < 0 || input >= inputPinCount) return;
    if (input == readInputPin) {
        receiveReadInput(*this, link);
    } else if (input == templateTextPin) {
        receiveTemplate(*this, link);
    } else {
        receiveValueInput(*this, input, link);
    }
}

void XServer::access(int output, JLinkObj&, const JDataType& data) {
    if (output == requestTriggerOutput) {
        handOut(data, requestTriggerValue);
        return;
    }
    if (output < 0 || output >= valueOutputCount) return;

    const int k = output / tripleSize;
    std::lock_guard<JCriticalSection> hold(valueLock);
    switch (tripleKinds[output % tripleSize].kind) {
        case JIntegerData::id:
            handOut(data, outputInts[k]);
            break;
        case JRealData::id:
            handOut(data, outputReals[k]);
            break;
        case JStringData::id:
            handOut(data, outputStrings[k]);
            break;
    }
}
