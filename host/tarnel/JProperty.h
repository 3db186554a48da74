#pragma once

#include "fundor/JArray.h"
#include "fundor/JString.h"

// A setting shown in the host's property sheet. The sheet edits value and
// hands the property back through the module's updateProperty().
class JProperty : public JObject {
public:
    explicit JProperty(JString name) : name_(std::move(name)) {}
    JString getName() const { return name_; }
    // What the sheet shows a person; the name unless the module gives one.
    JString getLabel() const { return label_.length() != 0 ? label_ : name_; }
    void setLabel(JString label) { label_ = std::move(label); }

    // Why the module's updateProperty did not take the value, which the
    // host shows beside its refusal; empty when it gave no reason.
    JString refusal;

private:
    JString name_;
    JString label_;
};

class JIntegerProperty : public JProperty {
public:
    JIntegerProperty(JString name, int value, int minimum, int maximum)
        : JProperty(std::move(name)), value(value), minimum(minimum), maximum(maximum) {}
    const char* className() const override { return "JIntegerProperty"; }
    JObject* clone() const override { return new JIntegerProperty(*this); }

    int value, minimum, maximum;
};

class JRealProperty : public JProperty {
public:
    JRealProperty(JString name, double value, double minimum, double maximum)
        : JProperty(std::move(name)), value(value), minimum(minimum), maximum(maximum) {}
    const char* className() const override { return "JRealProperty"; }
    JObject* clone() const override { return new JRealProperty(*this); }

    double value, minimum, maximum;
};

// A choice among labels; value is the index of the chosen label. The
// property of a setting with choices (JSetting::yesNo and JSetting::choice):
// the class keeps the contract's name, the host's word is "choice".
class JIntegerListProperty : public JProperty {
public:
    // The labels of a yes/no setting: "no" for 0, "yes" for 1; null-terminated.
    // The form of the host contract, JArray(booleanTag), with which the two
    // plug-ins of the contract build their yes/no properties: a new module
    // declares JSetting::yesNo, whose property the base class builds.
    static char** booleanTag;

    JIntegerListProperty(JString name, int value, JArray labels)
        : JProperty(std::move(name)), value(value), labels(std::move(labels)) {}
    const char* className() const override { return "JIntegerListProperty"; }
    JObject* clone() const override { return new JIntegerListProperty(*this); }

    int value;
    JArray labels;
};

class JStringProperty : public JProperty {
public:
    JStringProperty(JString name, JString value) : JProperty(std::move(name)), value(std::move(value)) {}
    const char* className() const override { return "JStringProperty"; }
    JObject* clone() const override { return new JStringProperty(*this); }

    JString value;
};
