#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tarnel/JDataType.h"
#include "tarnel/JModuleObj.h"

// A module whose pins are given as data, for tests of what the host shows
// of a module's pins: a tag and a kind for each input and output. Every
// output holds its number, as an integer, a real or a text.
class PinTable : public JAddObj {
public:
    struct Pin {
        std::string tag;
        int kind = JIntegerData::id;
    };
    PinTable(std::vector<Pin> inputs, std::vector<Pin> outputs)
        : inputs_(std::move(inputs)), outputs_(std::move(outputs)) {
        inputCount = static_cast<int>(inputs_.size());
        outputCount = static_cast<int>(outputs_.size());
    }
    const char* className() const override { return "PinTable"; }
    JObject* clone() const override { return new PinTable(*this); }
    JString inputTag(int input) override { return JString(inputs_.at(input).tag); }
    JString outputTag(int output) override { return JString(outputs_.at(output).tag); }
    int inputType(int input) override { return inputs_.at(input).kind; }
    int outputType(int output) override { return outputs_.at(output).kind; }
    void access(int output, JLinkObj&, const JDataType& data) override {
        if (data.type() == JRealData::id)
            handOut(data, output + 0.5);
        else if (data.type() == JStringData::id)
            handOut(data, JString(std::to_string(output)));
        else
            handOut(data, output);
    }

private:
    std::vector<Pin> inputs_;
    std::vector<Pin> outputs_;
};
