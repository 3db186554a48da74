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

// 40 lines of 5000 characters: the text is far larger than any piece, or
// than anything else that a read allocates.
constexpr std::size_t lineLength = 5000;
constexpr int lineCount = 40;
const std::string bigFile = [] {
    std::string lines;
    for (int line = 0; line < lineCount; ++line)
        lines += std::string(lineLength, static_cast<char>('0' + line)) + "\n";
    return lines;
}();

// Any number of allocations.
constexpr int everyOne = 1 << 30;

struct MemoryCase {
    std::string description;
    int failing;
    bool readWhole;
};

TEST(TextTapMemory, aReadThatCannotGetRoomForTheTextIsAbandonedButTheRoomOfTheFilesSizeIsOnlyAGuess) {
    // Only the text itself is as large as the file.
    const std::size_t smallest = bigFile.size();
    const std::size_t largest = bigFile.size() * 2;
    const std::vector<MemoryCase> cases = {
        {"no room at all: text keeps its value, nothing is sent and the file is closed", everyOne, false},
        {"not the room of the file's size, asked for first: the read goes on", 1, true},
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
            FailingAllocation failing(smallest, largest, 0, c.failing);
            tap.send(enabledInput, 1);
            failures = failing.failures();
        }

        ASSERT_GT(failures, 0);
        if (c.readWhole) {
            EXPECT_EQ(recorder.broadcasts(), (Broadcasts{fileIsOpenSent(1), textSent(bigFile)}));
        } else {
            EXPECT_EQ(recorder.broadcasts(), (Broadcasts{fileIsOpenSent(1)}));
            EXPECT_EQ(tap.text(), previousText);
        }
        EXPECT_FALSE(isOpenHere(path));

        recorder.clear();
        tap.send(enabledInput, 1);
        EXPECT_EQ(recorder.broadcasts(), (Broadcasts{fileIsOpenSent(1), textSent(bigFile)}));
    }
}

TEST(TextTapMemory, aFileIsReadInRoomOfItsOwnSizeWhateverItsSize) {
    // Sizes that large reads divide evenly too, where the end of the file
    // comes just as a read is done.
    for (std::size_t size : {std::size_t(1) << 20, std::size_t(2) << 20, (std::size_t(2) << 20) + 1}) {
        SCOPED_TRACE(size);
        TempFolder folder;
        TapPatch tap;
        std::string content(size, 'x');
        for (std::size_t at = 99; at < size; at += 100) content[at] = '\n';
        tap.setFileName(folder.write("file.txt", content));
        JRecorder recorder(tap.tap);
        {
            FailingAllocation failing(size + size / 2, std::size_t(-1), 0, everyOne);
            tap.send(enabledInput, 1);
            EXPECT_EQ(failing.failures(), 0);
        }
        EXPECT_EQ(recorder.broadcasts(), (Broadcasts{fileIsOpenSent(1), textSent(content)}));
    }
}

TEST(TextTapMemory, aCloneThatCannotGetMemoryIsNull) {
    JTextTapObj tap;
    std::unique_ptr<JObject> clone;
    {
        FailingAllocation failing(sizeof(JTextTapObj), sizeof(JTextTapObj), 0, everyOne);
        clone.reset(tap.clone());
        EXPECT_EQ(failing.failures(), 1);
    }
    EXPECT_FALSE(clone);
}

}  // namespace
