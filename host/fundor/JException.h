#pragma once

#include "fundor/JString.h"

// Host failures are thrown as pointers to heap objects of these classes;
// the handler catches JException* and deletes the object after use.
class JThrowable : public JObject {
public:
    explicit JThrowable(JString message) : message_(std::move(message)) {}
    JString getMessage() const { return message_; }
    const char* className() const override { return "JThrowable"; }

private:
    JString message_;
};

class JException : public JThrowable {
public:
    using JThrowable::JThrowable;
    const char* className() const override { return "JException"; }
};

class JIOException : public JException {
public:
    using JException::JException;
    const char* className() const override { return "JIOException"; }
};

class JSocketException : public JIOException {
public:
    using JIOException::JIOException;
    const char* className() const override { return "JSocketException"; }
};
