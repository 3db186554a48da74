// Edits of large selections: a move, a removal or a paste of more modules
// than a body of 64 KiB names is one step, undone as one; a refused one
// changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "CanvasSupport.h"

using json = nlohmann::json;

namespace {

// The bound of every other body, which a group naming each module passes.
constexpr size_t otherBodies = 64 * 1024;
// More modules than 64 KiB of moves or removals name.
constexpr int manyModules = 2000;

// Counts from 1 where the index counts from 0: index 0 is integer1 and index 1999 is integer2000.
std::string moduleName(int n) { return "integer" + std::to_string(n + 1); }

// Lays the modules out in rows of 40, 100 apart across and 60 down, so that boxes of 80 by 40 do
// not overlap. Index 41 is in the second column of the second row, at 100, 60.
std::string manyModulesPatch() {
    std::string text;
    for (int n = 0; n < manyModules; ++n)
        text += "module " + moduleName(n) + " Integer " + std::to_string(n % 40 * 100) + " " +
                std::to_string(n / 40 * 60) + " 80 40\n  value " + std::to_string(n) + "\n";
    return text;
}

json everyModule() {
    json names = json::array();
    for (int n = 0; n < manyModules; ++n) names.push_back(moduleName(n));
    return names;
}

json groupOf(json edits) { return {{"op", "group"}, {"edits", std::move(edits)}}; }

// A move takes the new position and not an offset, so this repeats the layout of manyModulesPatch
// and must change with it. With 7 and -3, index 41 goes from 100, 60 to 107, 57.
json movesOfAll(int dx, int dy) {
    json edits = json::array();
    for (int n = 0; n < manyModules; ++n)
        edits.push_back(
            {{"op", "move"}, {"module", moduleName(n)}, {"x", n % 40 * 100 + dx}, {"y", n / 40 * 60 + dy}});
    return groupOf(edits);
}

json removalOfAll() {
    json edits = json::array();
    for (const json& name : everyModule()) edits.push_back({{"op", "remove"}, {"module", name}});
    return groupOf(edits);
}

// 500 modules far from the origin under long names, as a paste there sends them.
json pasteFarOut() {
    // With only 500 modules, each addition has to take more than 131 bytes on average to pass 64
    // KiB; the long names and the five-digit positions see to that.
    json edits = json::array();
    for (int n = 0; n < 500; ++n)
        edits.push_back({{"op", "add"},
                         {"class", "Integer"},
                         {"name", "pasted_with_a_long_name_" + std::to_string(n)},
                         {"x", 12345 + n % 20 * 100},
                         {"y", 23456 + n / 20 * 60},
                         {"width", 80},
                         {"height", 40},
                         {"settings", {"value " + std::to_string(n)}}});
    return groupOf(edits);
}

struct LargeEdit {
    const char* name;
    json operation;
};

// GoogleTest finds this by the type's namespace, so it must stay beside LargeEdit. It keeps the
// whole operation, thousands of names long, out of the test's messages.
void PrintTo(const LargeEdit& edit, std::ostream* out) { *out << edit.name; }

// The names become part of the test names, so they must differ from each other and have only
// letters and digits.
const LargeEdit largeEdits[] = {
    {"moveOfEachModule", movesOfAll(7, -3)},
    {"moveOfEveryModuleByOneOffset", {{"op", "move"}, {"modules", everyModule()}, {"dx", 7}, {"dy", -3}}},
    {"removalOfEveryModule", removalOfAll()},
    {"pasteFarFromTheOrigin", pasteFarOut()},
};

class CanvasLargeEdit : public testing::TestWithParam<LargeEdit> {};

TEST_P(CanvasLargeEdit, isOneStepUndoneAsOne) {
    CanvasHost host(manyModulesPatch());
    ASSERT_TRUE(host.started()) << host.process().errors();
    const json before = host.shape();
    // Only the groups must pass the bound. The move by one offset names each module once, at about
    // 14 bytes a name, so its 2000 names take some 28 KB and stay below it.
    if (GetParam().operation["op"] == "group") {
        ASSERT_GT(GetParam().operation.dump().size(), otherBodies);
    }
    json reply;
    ASSERT_EQ(host.edit(GetParam().operation, &reply), 200) << reply;
    const json after = host.shape();
    EXPECT_NE(after, before);
    ASSERT_EQ(host.post("/api/undo", "", &reply), 200) << reply;
    EXPECT_EQ(host.shape(), before) << "one undo takes it all back";
    EXPECT_EQ(host.post("/api/undo", "", &reply), 409) << "and it was one step";
    // The refused undo just before must not have cost the step that can be redone.
    ASSERT_EQ(host.post("/api/redo", "", &reply), 200) << reply;
    EXPECT_EQ(host.shape(), after);
}

INSTANTIATE_TEST_SUITE_P(EveryLargeEdit, CanvasLargeEdit, testing::ValuesIn(largeEdits),
                         [](const testing::TestParamInfo<LargeEdit>& info) { return info.param.name; });

TEST(CanvasLargeEdits, aMoveByOneOffsetThatNamesAModuleNotThereSaysWhyAndMovesNone) {
    CanvasHost host(smallCanvasPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    const json before = host.shape();
    // In the first row n exists and comes before the missing name, so a host that moved modules
    // while still reading the list would have moved n already. In the last row the names are good
    // and only the offset of 2000000 takes x past its limit of 1000000.
    const struct {
        json operation;
        const char* error;
    } refusals[] = {
        {{{"op", "move"}, {"modules", {"n", "gone"}}, {"dx", 5}, {"dy", 5}}, "no module named 'gone'"},
        {{{"op", "move"}, {"modules", {"n", 3}}, {"dx", 5}, {"dy", 5}},
         "\"modules\" must be a list of module names"},
        {{{"op", "move"}, {"modules", json::array()}, {"dx", 5}, {"dy", 5}},
         "\"modules\" must be a list of 1 to 100000 module names"},
        {{{"op", "move"}, {"modules", {"n"}}, {"dx", 5}}, "\"dy\" must be a number"},
        {{{"op", "move"}, {"modules", {"n", "t"}}, {"dx", 2000000}, {"dy", 0}},
         "x takes a number from -1000000 to 1000000"},
    };
    for (const auto& refusal : refusals) {
        json reply;
        EXPECT_EQ(host.edit(refusal.operation, &reply), 400) << refusal.operation;
        EXPECT_EQ(reply["error"], refusal.error) << reply;
    }
    // Compared once after all the refusals: a module moved by any of them would show here.
    EXPECT_EQ(host.shape(), before);
}

}  // namespace
