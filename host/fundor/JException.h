#pragma once

#include "fundor/JString.h"

// Host failures are thrown as pointers to heap objects of these classes;
// the handler catches JException* and deletes the object after use.
class JThrowable : public JObject {
public:
    explicit JThrowable(JString message) : message_(std::move(message)) {}
    JString getMessage() const { return message_; }
    const char* className() const override { return "JThrowable"; }
    JObject* clone() const override { return new JThrowable(*this); }

private:
    JString message_;
};

class JException : public JThrowable {
public:
    using JThrowable::JThrowable;
    const char* className() const override { return "JException"; }
    JObject* clone() const override { return new JException(*this); }
};

class JIOException : public JException {
public:
    using JException::JException;
    const char* className() const override { return "JIOException"; }
    JObject* clone() const override { return new JIOException(*this); }
};

class JSocketException : public JIOException {
public:
    using JIOException::JIOException;
    const char* className() const override { return "JSocketException"; }
    JObject* clone() const override { return new JSocketException(*this); }
};
