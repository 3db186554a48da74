/*
 * Gives a module the same tags on its inputs and outputs and checks the name that each case's pin
 * gets. Every name is then looked up again and must lead back to the same pin, which is the
 * promise that the choice between tag and number has to keep.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostside/JPinNames.h"
#include "tarnel/JPatch.h"
#include "testing/PinTable.h"

namespace {

// The place of a tag in tags is the number of its pin; expected is the full name, with the
// module's "m." in front.
struct Case {
    const char* name;
    std::vector<std::string> tags;
    int pin;
    const char* expected;
};

// The same tags on the inputs and on the outputs name the pins alike.
const Case cases[] = {
    {"a tag", {"in", "out"}, 1, "m.out"},
    {"no tag, on the first pin too", {"", "b"}, 0, "m.0"},
    {"no tag", {"a", ""}, 1, "m.1"},
    {"the first of two pins of one tag", {"x", "x"}, 0, "m.x"},
    {"the second of two pins of one tag", {"x", "x"}, 1, "m.1"},
    {"a tag with a space", {"a b", "c"}, 0, "m.0"},
    {"a tag with a tab", {"a\tb", "c"}, 0, "m.0"},
    {"a tag with a quote", {"a\"b", "c"}, 0, "m.0"},
    {"a tag with a comment mark", {"a#b", "c"}, 0, "m.0"},
    {"a tag that is the number of another pin", {"1", "b"}, 0, "m.0"},
    {"a tag that is its own number", {"0", "b"}, 0, "m.0"},
    {"a tag that is a number of no pin", {"7", "b"}, 0, "m.0"},
};

// Turns each tag into a pin at the same place, an empty tag included, so the numbers stay as the
// case gives them.
std::vector<PinTable::Pin> pins(const std::vector<std::string>& tags) {
    std::vector<PinTable::Pin> pins;
    for (const std::string& tag : tags) pins.push_back({tag});
    return pins;
}

TEST(PinNames, aPinIsNamedByATagThatFindsItAgainAndOtherwiseByItsNumber) {
    for (const Case& c : cases) {
        JPatch patch;
        std::string error;
        JModuleObj* module = patch.add("m", std::make_unique<PinTable>(pins(c.tags), pins(c.tags)), error);
        ASSERT_NE(module, nullptr) << error;
        for (bool isOutput : {false, true}) {
            std::string name = fullTag(*module, c.pin, isOutput);
            EXPECT_EQ(name, c.expected) << c.name << (isOutput ? " (output)" : " (input)");
            // Cuts off "m.", two characters, because the lookup takes the tag alone.
            const std::string tag = name.substr(2);
            // The lookup reads numbers as well as tags, so a fallback such as "0" must also find
            // its pin.
            EXPECT_EQ(isOutput ? JPatch::findOutput(*module, tag) : JPatch::findInput(*module, tag), c.pin)
                << c.name << ": the name reads back as the pin";
        }
    }
}

}  // namespace
