// The history's bounds: it keeps the last edits for undo, however many are
// made, and however large each is.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fundor/JPatchLock.h"
#include "patch/EditHistory.h"
#include "patch/PatchReader.h"
#include "testing/TempFolder.h"

namespace {

class EditHistoryBounds : public testing::Test {
protected:
    // A patch of count Print modules, each named by a long name.
    void read(int count, size_t nameLength) {
        std::string text;
        for (int k = 0; k < count; ++k) names.push_back(std::string(nameLength, 'm') + std::to_string(k));
        for (const std::string& name : names) text += "module " + name + " Print\n";
        std::string error;
        ASSERT_TRUE(PatchReader::readFile(document, folder.write("many.patch", text), {}, error)) << error;
    }

    // One step that moves every module, as a drag of all of them does.
    bool moveAll(double x) {
        std::vector<std::unique_ptr<PatchEdit>> moves;
        for (const std::string& name : names) moves.push_back(moveEdit(name, x, 0));
        std::string reason;
        return history.perform(groupEdit(std::move(moves)), reason);
    }

    TempFolder folder;
    JPatchLock::Hold patchLock;
    PatchDocument document;
    EditHistory history{document};
    std::vector<std::string> names;
};

TEST_F(EditHistoryBounds, keepsTheLastThousandEdits) {
    read(1, 1);
    for (int k = 0; k <= int(mostEditsKept); ++k) ASSERT_TRUE(moveAll(k));
    EXPECT_EQ(history.steps().size(), mostEditsKept);
}

TEST_F(EditHistoryBounds, letsTheOldestOfLargeEditsGoAndStillUndoesTheLast) {
    // Each step names 2,000 modules of 1,000 bytes: about 2 MB a step.
    read(2000, 1000);
    for (int k = 1; k <= 40; ++k) ASSERT_TRUE(moveAll(k));
    const size_t kept = history.steps().size();
    EXPECT_LT(kept, 40u);
    EXPECT_GT(kept, 1u);
    std::string reason;
    ASSERT_TRUE(history.undo(reason)) << reason;
    EXPECT_EQ(document.patch.find(names.front())->x, 39);
}

}  // namespace
