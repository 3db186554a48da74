#pragma once

#include <functional>
#include <string>

#include "tarnel/JModuleObj.h"
#include "tarnel/JValue.h"

// The built-in classes Inlet and Outlet, which make the pins of a patch file
// used as a class (patch/SubpatchObj.h): the module's name is the pin's tag,
// its setting "kind" the pin's kind. Every call comes under the patch lock,
// as every delivery does.

// The words of the setting "kind", in the order of its choices.
inline const std::vector<std::string> subpatchPinKinds = {"integer", "real", "text"};
// The kind of value (JIntegerData::id...) of a choice of "kind".
int subpatchPinKind(int choice);

// What a pin module of either side shares: the setting "kind".
class JSubpatchPinObj : public JAddObj {
public:
    int kind() const { return subpatchPinKind(kindChoice); }
    void draw(JGraphics g, int left, int top, int faceWidth, int faceHeight) override;

    int kindChoice = 0;

protected:
    JSubpatchPinObj();
    // The pins follow the kind: called once the setting is read or changed.
    virtual void declarePinsOfKind() = 0;
    void readContent(JDictionary& in) override;
    bool updateProperty(JProperty& property) override;
};

// A value into the instance's input comes out of its one output "out".
class JInletObj : public JSubpatchPinObj {
public:
    JInletObj();
    const char* className() const override { return "Inlet"; }
    JObject* clone() const override { return new JInletObj(*this); }

    // The instance's input took the value: it goes on from "out".
    void pass(const JValue& value);
    void access(int output, JLinkObj& link, const JDataType& data) override;

private:
    void declarePinsOfKind() override;

    JValue value_;
};

// A value into its one input "in" goes out of the instance's output.
class JOutletObj : public JSubpatchPinObj {
public:
    JOutletObj();
    JOutletObj(const JOutletObj& other) : JSubpatchPinObj(other) {}
    const char* className() const override { return "Outlet"; }
    JObject* clone() const override { return new JOutletObj(*this); }

    // Whom a value that comes in is passed to: the instance, which sends it
    // from its output. Set by the instance once its patch is read; a copy
    // passes to nobody.
    void passTo(std::function<void(const JValue&)> receiver) { receiver_ = std::move(receiver); }
    void engine(int input, JLinkObj& link) override;

private:
    void declarePinsOfKind() override;

    std::function<void(const JValue&)> receiver_;
};
