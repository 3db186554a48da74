// The history as the canvas tells it: every undo and redo says what it took
// back or made again, the steps are listed with their labels, and the
// history goes to any step of them at once.
#include <gtest/gtest.h>

#include "CanvasSupport.h"

using json = nlohmann::json;

namespace {

const json moveOfN = {{"op", "move"}, {"module", "n"}, {"x", 60}, {"y", 60}};
const json removalOfP = {{"op", "remove"}, {"module", "p"}};

// Reduces each step to a pair such as ["move of n", true], so that the tests compare only the
// label and whether the step is done; false marks one that was undone and can be redone.
json labels(const json& history) {
    json found = json::array();
    for (const json& step : history["steps"]) found.push_back({step["label"], step["done"]});
    return found;
}

TEST(CanvasHistory, anUndoAfterARefusedEditSaysWhichEditItTookBack) {
    CanvasHost host(smallCanvasPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    ASSERT_EQ(host.edit(moveOfN), 200);
    json reply;
    // An x of 1e9 is out of range. The refused edit must leave no step behind, or the undo below
    // would name something other than the first move.
    ASSERT_EQ(host.edit({{"op", "move"}, {"module", "n"}, {"x", 1e9}, {"y", 0}}, &reply), 400) << reply;
    ASSERT_EQ(host.post("/api/undo", "", &reply), 200);
    EXPECT_EQ(reply, json({{"ok", true}, {"undid", "move of n"}}));
    ASSERT_EQ(host.post("/api/redo", "", &reply), 200);
    EXPECT_EQ(reply, json({{"ok", true}, {"redid", "move of n"}}));
}

TEST(CanvasHistory, listsItsStepsAndGoesToAnyOfThem) {
    CanvasHost host(smallCanvasPatch);
    ASSERT_TRUE(host.started()) << host.process().errors();
    // The three shapes kept here, before, moved and removed, are what the patch must look like
    // with 0, 1 and 2 steps done.
    const json before = host.shape();
    // Reading the patch at the start is not a step of the history.
    EXPECT_EQ(host.get("/api/history"), json({{"steps", json::array()}}));
    ASSERT_EQ(host.edit(moveOfN), 200);
    const json moved = host.shape();
    ASSERT_EQ(host.edit(removalOfP), 200);
    const json removed = host.shape();
    ASSERT_EQ(host.post("/api/undo", ""), 200);
    EXPECT_EQ(labels(host.get("/api/history")),
              json::parse(R"([["move of n", true], ["removal of p", false]])"));

    // "done" is how many steps shall be done, not how many to go. The rows share one host and each
    // starts where the last one ended: from 1 step done, 0 undoes the move, 2 redoes both in their
    // order, and 1 undoes the removal. Asking for 1 again changes nothing and answers with an
    // empty list, and the refused rows stay at the moved shape.
    const struct {
        const char* body;
        int status;
        json reply;
        const json* shape;
    } steps[] = {
        {R"({"done": 0})", 200, {{"ok", true}, {"undid", {"move of n"}}}, &before},
        {R"({"done": 2})", 200, {{"ok", true}, {"redid", {"move of n", "removal of p"}}}, &removed},
        {R"({"done": 1})", 200, {{"ok", true}, {"undid", {"removal of p"}}}, &moved},
        {R"({"done": 1})", 200, {{"ok", true}, {"redid", json::array()}}, &moved},
        {R"({"done": 3})", 400, {{"error", "the history has 2 steps"}}, &moved},
        {R"({"done": -1})", 400, {{"error", "\"done\" must be a number of steps"}}, &moved},
        {R"({"step": 1})", 400, {{"error", "\"done\" must be a number of steps"}}, &moved},
    };
    for (const auto& step : steps) {
        json reply;
        EXPECT_EQ(host.post("/api/history", step.body, &reply), step.status) << step.body;
        EXPECT_EQ(reply, step.reply) << step.body;
        EXPECT_EQ(host.shape(), *step.shape) << step.body;
    }
    // Neither going back and forth nor a refused request adds or drops a step: the list is the one
    // from before the table.
    EXPECT_EQ(labels(host.get("/api/history")),
              json::parse(R"([["move of n", true], ["removal of p", false]])"));
    // With one of two steps done, the new edit takes the place of the undone removal.
    ASSERT_EQ(host.edit({{"op", "value"}, {"module", "n"}, {"value", 6}}), 200);
    EXPECT_EQ(labels(host.get("/api/history")),
              json::parse(R"([["move of n", true], ["value of n = 6", true]])"))
        << "a new edit ends what could be redone";
}

}  // namespace
