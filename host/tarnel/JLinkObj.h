#pragma once

#include <memory>
#include <vector>

#include "fundor/JObject.h"
#include "tarnel/JDataType.h"

class JModuleObj;

// A link from an output of one module to an input of another.
class JLinkObj : public JObject {
public:
    JLinkObj(JModuleObj* from, int output, JModuleObj* to, int input)
        : from(from), output(output), to(to), input(input) {}

    // Fills the receiver's wrapper with the source's value, through the
    // source's access(). On return the wrapped storage holds the value.
    void access(const JDataType& data);
    // The value on the link as the receiver's kind, int, double or JString:
    // int value = link.fetch<int>(). A sender of another kind leaves it at
    // Value{} (0, 0.0, an empty text).
    template <typename Value>
    Value fetch() {
        Value value{};
        access(typename JDataOf<Value>::Data(value));
        return value;
    }

    JModuleObj* from;
    int output;
    JModuleObj* to;
    int input;
};

// The links on one pin, in the order they were made.
class JFocusSet {
public:
    int size() const { return static_cast<int>(links.size()); }

    std::vector<std::shared_ptr<JLinkObj>> links;
};
