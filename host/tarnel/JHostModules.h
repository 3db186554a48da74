#pragma once

#include "tarnel/JModuleObj.h"
#include "tarnel/JValue.h"

// The host's own modules, registered when tarnel loads.

// A source: one output "out" with a saved "value", sent once when the patch starts.
class JSourceObj : public JAddObj {
public:
    explicit JSourceObj(JValue value);
    void send() { broadcast(0); }
    const JValue& value() const { return value_; }
    void setValue(JValue value) { value_ = std::move(value); }

    void access(int output, JLinkObj& link, const JDataType& data) override;
    void draw(JGraphics g, int left, int top, int faceWidth, int faceHeight) override;

private:
    JValue value_;
};

class JIntegerSourceObj : public JSourceObj {
public:
    JIntegerSourceObj() : JSourceObj(0) {}
    const char* className() const override { return "Integer"; }
    JObject* clone() const override { return new JIntegerSourceObj(*this); }
};

class JRealSourceObj : public JSourceObj {
public:
    JRealSourceObj() : JSourceObj(0.0) {}
    const char* className() const override { return "Real"; }
    JObject* clone() const override { return new JRealSourceObj(*this); }
};

class JTextSourceObj : public JSourceObj {
public:
    JTextSourceObj() : JSourceObj(std::string()) {}
    const char* className() const override { return "Text"; }
    JObject* clone() const override { return new JTextSourceObj(*this); }
};

// Prints "NAME.INPUT VALUE" on stdout for every value on its inputs "int",
// "real" and "string", through JLineQueue.
class JPrintObj : public JAddObj {
public:
    JPrintObj();
    const char* className() const override { return "Print"; }
    JObject* clone() const override { return new JPrintObj(*this); }

    // Any number of links may feed one input of a Print.
    bool inputAllowed(int) override { return true; }
    void engine(int input, JLinkObj& link) override;
    void draw(JGraphics g, int left, int top, int faceWidth, int faceHeight) override;
};
