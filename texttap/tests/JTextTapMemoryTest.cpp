// A module whose read cannot get memory abandons the read and goes on working.
#include <gtest/gtest.h>

#include <memory>

#include "FailingAllocation.h"
#include "TextTapTestSupport.h"
#include "testing/TempFolder.h"
#include "texttap/JTextTapObj.h"

namespace {

constexpr int enabledInput = JTextTapObj::enabledInput;

const std::string previousText = "previous\n";

// 40 lines of 5000 characters: each piece is a copy of 5001 characters, and
// the whole text is far larger than any piece.
constexpr std::size_t lineLength = 5000;
constexpr int lineCount = 40;
const std::string bigFile = [] {
    std::string lines;
    for (int line = 0; line < lineCount; ++line)
        lines += std::string(lineLength, static_cast<char>('0' + line)) + "\n";
    return lines;
}();

struct MemoryCase {
    std::string description;
    std::size_t minimum;
    std::size_t maximum;
    int spared;
};

TEST(TextTapMemory, AReadThatCannotGetMemoryKeepsTheTextSendsNoTextAndClosesTheFile) {
    // A piece is a line and its line end, and its copy adds a NUL. The text
    // is held whole twice: joined, and as the string that is sent.
    const std::size_t pieceCopy = lineLength + 2;
    const std::vector<MemoryCase> cases = {
        {"the first piece", lineLength, pieceCopy, 0},
        {"a piece half way", lineLength, pieceCopy, 20},
        {"the joined text", bigFile.size(), bigFile.size() * 2, 0},
        {"the string of the text", bigFile.size(), bigFile.size() * 2, 1},
    };
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.description);
        TempFolder folder;
        TapPatch tap;
        tap.setFileName(folder.write("previous.txt", previousText));
        tap.send(enabledInput, 1);
        const std::string path = folder.write("big.txt", bigFile);
        tap.setFileName(path);
        JRecorder recorder(tap.tap);
        int failures = 0;
        {
            FailingAllocation failing(c.minimum, c.maximum, c.spared);
            tap.send(enabledInput, 1);
            failures = failing.failures();
        }

        ASSERT_GT(failures, 0);
        EXPECT_EQ(recorder.broadcasts(), (Broadcasts{fileIsOpenSent(1)}));
        EXPECT_EQ(tap.text(), previousText);
        EXPECT_FALSE(isOpenHere(path));

        recorder.clear();
        tap.send(enabledInput, 1);
        EXPECT_EQ(recorder.broadcasts(), (Broadcasts{fileIsOpenSent(1), textSent(bigFile)}));
    }
}

TEST(TextTapMemory, ACloneThatCannotGetMemoryIsNull) {
    JTextTapObj tap;
    std::unique_ptr<JObject> clone;
    {
        FailingAllocation failing(sizeof(JTextTapObj), sizeof(JTextTapObj), 0);
        clone.reset(tap.clone());
        EXPECT_EQ(failing.failures(), 1);
    }
    EXPECT_FALSE(clone);
}

}  // namespace
