#pragma once

#include <memory>
#include <vector>

#include "fundor/JObject.h"

class JModuleObj;
class JDataType;

// A link from an output of one module to an input of another.
class JLinkObj : public JObject {
public:
    JLinkObj(JModuleObj* from, int output, JModuleObj* to, int input)
        : from(from), output(output), to(to), input(input) {}

    // Fills the receiver's wrapper with the source's value, through the
    // source's access(). On return the wrapped storage holds the value.
    void access(const JDataType& data);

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
