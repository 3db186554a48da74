/*
 * Checks the short texts that editLabel makes of edit operations. Small builders give the
 * operations as JSON, a table pairs each with its expected label, and one loop compares them. A
 * second test covers the bound on a label's length.
 */
#include <gtest/gtest.h>

#include <string>

#include "canvasserver/EditLabel.h"

using json = nlohmann::ordered_json;

namespace {

// The position is fixed, as a move's label tells which module moved and not where to.
json move(const std::string& module) { return {{"op", "move"}, {"module", module}, {"x", 1}, {"y", 2}}; }
json remove(const std::string& module) { return {{"op", "remove"}, {"module", module}}; }
json link(const char* op, const std::string& from, const std::string& to) {
    return {{"op", op}, {"from", from}, {"to", to}};
}
// The braces at the calls make a JSON array, since their elements are objects; a list of pairs
// that each begin with a string would become an object instead.
json group(json edits) { return {{"op", "group"}, {"edits", std::move(edits)}}; }

struct LabelCase {
    const char* what;
    json operation;
    // The name the host chose, for an operation that carries none itself: the Integer case adds
    // without a name and is labelled by integer1. It is empty in the other cases.
    std::string name;
    std::string label;
};

TEST(EditLabel, saysWhatTheOperationDoesToWhat) {
    // One module is named and several are counted: "move of a", but "move of 3 modules". In a
    // group the parts do not follow the order of the edits: an unlink before a link is labelled
    // link first. What makes a label fall back to a bare count is the variety of kinds: four edits
    // of four kinds give "4 edits", while a paste of two adds and two links is still spelled out.
    const LabelCase cases[] = {
        {"a move", move("srv"), "", "move of srv"},
        {"a move of one offset",
         {{"op", "move"}, {"modules", {"a", "b", "c"}}, {"dx", 1}, {"dy", 0}},
         "",
         "move of 3 modules"},
        {"a move of one module by an offset",
         {{"op", "move"}, {"modules", {"a"}}, {"dx", 1}, {"dy", 0}},
         "",
         "move of a"},
        {"an add by the host's name",
         {{"op", "add"}, {"class", "Integer"}, {"x", 0}, {"y", 0}},
         "integer1",
         "addition of integer1"},
        {"a removal", remove("srv"), "", "removal of srv"},
        {"a link", link("link", "on.out", "srv.readInput"), "", "link on.out srv.readInput"},
        {"an unlink", link("unlink", "on.out", "srv.readInput"), "", "unlink on.out srv.readInput"},
        {"a property",
         {{"op", "property"}, {"module", "srv"}, {"name", "port"}, {"value", 8081}},
         "",
         "srv.port = 8081"},
        {"a value", {{"op", "value"}, {"module", "t"}, {"value", "hi"}}, "", "value of t = \"hi\""},
        {"a rename", {{"op", "rename"}, {"module", "a"}, {"name", "b"}}, "", "rename of a to b"},
        {"a load", {{"op", "load"}, {"plugin", "JTextTapObj"}}, "", "load JTextTapObj"},
        {"a paste that loads its plug-in",
         group({{{"op", "load"}, {"plugin", "JTextTapObj"}},
                {{"op", "add"}, {"class", "JTextTapObj"}, {"name", "f"}, {"x", 0}, {"y", 0}}}),
         "", "addition of f, load JTextTapObj"},
        {"moves of a selection", group({move("a"), move("b"), move("c")}), "", "move of 3 modules"},
        {"a deletion with a link between modules that stay",
         group({link("unlink", "a.out", "b.in"), remove("c"), remove("d")}), "",
         "removal of 2 modules, unlink a.out b.in"},
        {"a paste",
         group({{{"op", "add"}, {"class", "Integer"}, {"name", "a1"}, {"x", 0}, {"y", 0}},
                {{"op", "add"}, {"class", "Print"}, {"name", "p1"}, {"x", 0}, {"y", 0}},
                link("link", "a1.out", "p1.int"),
                link("link", "a1.out", "p1.real")}),
         "", "addition of 2 modules, 2 links made"},
        {"a link's end moved", group({link("unlink", "a.out", "b.in"), link("link", "a.out", "c.in")}), "",
         "link a.out c.in, unlink a.out b.in"},
        {"a group of many kinds",
         group({move("a"), remove("b"), link("link", "a.out", "c.in"), link("unlink", "a.out", "b.in")}), "",
         "4 edits"},
    };
    for (const LabelCase& each : cases)
        EXPECT_EQ(editLabel(each.operation, each.name), each.label) << each.what;
}

TEST(EditLabel, aLongNameIsShortened) {
    const std::string label = editLabel(remove(std::string(10000, 'm')), "");
    // The ellipsis comes on top of the bound, and size() counts its bytes, three in UTF-8, not one
    // character.
    EXPECT_LE(label.size(), mostLabelBytes + std::string("…").size());
    // rfind from position 0 can match at the beginning alone, so this proves that the cut leaves
    // the label's start.
    EXPECT_EQ(label.rfind("removal of mmm", 0), 0u);
}

}  // namespace
