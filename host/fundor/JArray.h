#pragma once

#include <memory>
#include <vector>

#include "fundor/JObject.h"

// An ordered list of objects. The array owns a clone of everything appended.
// An object whose class gives no clone() of its own cannot be appended.
class JArray : public JObject {
public:
    JArray() = default;
    // An array of JString from a null-terminated list of texts.
    explicit JArray(char** texts);
    JArray(const JArray& other);
    JArray& operator=(const JArray& other);
    JArray(JArray&&) = default;
    JArray& operator=(JArray&&) = default;

    // Keeps a clone of the object. Throws a JException (new, for the catcher
    // to delete) when its class gives no clone, or one of another class.
    void append(const JObject& object);
    void removeAll();

    int size() const { return static_cast<int>(items_.size()); }
    JObject& operator[](int index) const { return *items_.at(static_cast<size_t>(index)); }

    const char* className() const override { return "JArray"; }
    JObject* clone() const override { return new JArray(*this); }

private:
    std::vector<std::unique_ptr<JObject>> items_;
};
