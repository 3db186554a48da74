// The reading engine on real files: what one value on each input sends, the
// text of whole-file reads, and ticks that come back during a read.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "TextTapTestSupport.h"
#include "testing/TempFolder.h"
#include "texttap/JTextTapObj.h"

namespace {

constexpr int fileNameInput = JTextTapObj::fileNameInput;
constexpr int enabledInput = JTextTapObj::enabledInput;
constexpr int tickInput = JTextTapObj::tickInput;

// A piece holds at most this many characters of a line.
constexpr std::size_t longestPiece = 9998;

std::string numberedLines(int count) {
    std::string lines;
    for (int n = 0; n < count; ++n) lines += "line " + std::to_string(n) + "\n";
    return lines;
}

const std::string previousText = "previous\n";

// Reads a file first, so that a case can show that text keeps its value.
void readPreviousText(TapPatch& tap, const TempFolder& folder) {
    tap.setFileName(folder.write("previous.txt", previousText));
    tap.send(enabledInput, 1);
    ASSERT_EQ(tap.text(), previousText);
}

enum class Target { textFile, missingFile, emptyName, folder };

struct EnabledCase {
    std::string description;
    Target target;
    std::string content;
    std::vector<int> values;
    Broadcasts expected;
    std::string textAfter;
    int fileIsOpenAfter;
};

TEST(TextTapEngine, EachValueOnEnabledSendsWhatTheFileAllows) {
    // clang-format off
    const std::vector<EnabledCase> cases = {
        {"a file that opens", Target::textFile, "one\ntwo\n", {1},
         {fileIsOpenSent(1), textSent("one\ntwo\n")}, "one\ntwo\n", 1},
        {"any value other than 0 enables", Target::textFile, "one\n", {-3},
         {fileIsOpenSent(1), textSent("one\n")}, "one\n", 1},
        {"a missing file", Target::missingFile, "", {1}, {fileIsOpenSent(0)}, previousText, 0},
        {"an empty name", Target::emptyName, "", {1}, {fileIsOpenSent(0)}, previousText, 0},
        {"enabled 0", Target::textFile, "one\n", {0}, {fileIsOpenSent(0)}, previousText, 0},
        {"the same value twice", Target::textFile, "one\n", {1, 1},
         {fileIsOpenSent(1), textSent("one\n"), fileIsOpenSent(1), textSent("one\n")}, "one\n", 1},
        {"an empty file", Target::textFile, "", {1}, {fileIsOpenSent(1), textSent("")}, "", 1},
        {"a folder, which opens but cannot be read", Target::folder, "", {1}, {fileIsOpenSent(1)},
         previousText, 1},
    };
    // clang-format on
    for (const EnabledCase& c : cases) {
        SCOPED_TRACE(c.description);
        TempFolder folder;
        TapPatch tap;
        readPreviousText(tap, folder);
        std::string path;
        switch (c.target) {
            case Target::textFile:
                path = folder.write("file.txt", c.content);
                break;
            case Target::missingFile:
                path = folder.path("missing.txt");
                break;
            case Target::emptyName:
                break;
            case Target::folder:
                path = folder.path("folder");
                std::filesystem::create_directory(path);
                break;
        }
        tap.setFileName(path);
        JRecorder recorder(tap.tap);

        for (int value : c.values) tap.send(enabledInput, value);

        EXPECT_EQ(recorder.broadcasts(), c.expected);
        EXPECT_EQ(tap.text(), c.textAfter);
        EXPECT_EQ(tap.fileIsOpen(), c.fileIsOpenAfter);
        if (!path.empty()) {
            EXPECT_FALSE(isOpenHere(path));
        }
    }
}

struct TextCase {
    std::string description;
    std::string content;
    std::string expected;
};

TEST(TextTapEngine, TheTextIsTheFileByteForByte) {
    const std::string longLine = std::string(20000, 'x') + "\n";
    // clang-format off
    const std::vector<TextCase> cases = {
        {"a last line without a line end", "first\nlast", "first\nlast"},
        {"a line of 20000 characters, read in three pieces", longLine, longLine},
        {"exactly 1000 pieces", numberedLines(1000), numberedLines(1000)},
        {"1500 pieces", numberedLines(1500), numberedLines(1500)},
        {"carriage returns, kept as they are", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
        {"a NUL byte, which ends the text of its piece", std::string("ab\0cd\nef\n", 9), "abef\n"},
    };
    // clang-format on
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.description);
        TempFolder folder;
        TapPatch tap;
        tap.setFileName(folder.write("file.txt", c.content));
        JRecorder recorder(tap.tap);

        tap.send(enabledInput, 1);

        EXPECT_EQ(recorder.broadcasts(), (Broadcasts{fileIsOpenSent(1), textSent(c.expected)}));
    }
}

// The way back to "tick" for the string output "text", whose kind the
// integer input does not take: each text that arrives on input 0 sends
// textTick. Input 1 passes an integer on, so that "file_is_open" can reach
// "tick" through it too, since an input takes only one link.
class TickRelay : public JAddObj {
public:
    static constexpr int textInput = 0;
    static constexpr int integerInput = 1;

    explicit TickRelay(int textTick) : textTick(textTick) {
        inputCount = 2;
        outputCount = 1;
    }
    int inputType(int input) override { return input == textInput ? JStringData::id : JIntegerData::id; }
    int outputType(int) override { return JIntegerData::id; }
    void engine(int input, JLinkObj& link) override {
        if (input == textInput) {
            JString received;
            link.access(JStringData(received));
            sent = textTick;
        } else {
            link.access(JIntegerData(sent));
        }
        broadcast(0);
    }
    void access(int, JLinkObj&, const JDataType& data) override {
        static_cast<int&>(static_cast<const JIntegerData&>(data)) = sent;
    }

private:
    int textTick;
    int sent = 0;
};

struct TickCase {
    std::string description;
    std::optional<std::string> content;  // no file when absent
    bool fileIsOpenToTick;               // a link from "file_is_open" back to "tick"
    std::optional<int> tickOnText;       // a way from "text" back to "tick", with its value
    Broadcasts expected;
    int fileIsOpenAfter;
};

TEST(TextTapEngine, ATickThatComesBackDuringARead) {
    const std::string longLine = std::string(20000, 'x') + "\n";
    // clang-format off
    const std::vector<TickCase> cases = {
        {"during file_is_open it reads the next line, and the read goes on after it",
         "one\ntwo\nthree\n", true, std::nullopt,
         {fileIsOpenSent(1), textSent("one\n"), textSent("two\nthree\n")}, 1},
        {"at the end of an empty file it closes the file and sends 0, and nothing is read after it", "",
         true, std::nullopt, {fileIsOpenSent(1), fileIsOpenSent(0)}, 0},
        {"during the text it finds the end, closes the file and sends 0", "one\ntwo\n", false, 1,
         {fileIsOpenSent(1), textSent("one\ntwo\n"), fileIsOpenSent(0)}, 0},
        {"on every piece it reads the file piece by piece", "one\ntwo\n", true, 1,
         {fileIsOpenSent(1), textSent("one\n"), textSent("two\n"), fileIsOpenSent(0)}, 0},
        {"on every piece it reads a long line in pieces of 9998, 9998 and 5", longLine, true, 1,
         {fileIsOpenSent(1), textSent(std::string(longestPiece, 'x')), textSent(std::string(longestPiece, 'x')),
          textSent("xxxx\n"), fileIsOpenSent(0)},
         0},
        {"of 0 it reads nothing", "one\n", false, 0, {fileIsOpenSent(1), textSent("one\n")}, 1},
        {"when no file opened it reads nothing", std::nullopt, true, std::nullopt, {fileIsOpenSent(0)}, 0},
    };
    // clang-format on
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.description);
        TempFolder folder;
        TapPatch tap;
        const std::string path =
            c.content ? folder.write("file.txt", *c.content) : folder.path("missing.txt");
        tap.setFileName(path);
        std::string error;
        if (c.tickOnText) {
            JModuleObj* relay = tap.patch.add("relay", std::make_unique<TickRelay>(*c.tickOnText), error);
            ASSERT_TRUE(relay) << error;
            ASSERT_TRUE(
                tap.patch.link(tap.tap, JTextTapObj::textOutput, *relay, TickRelay::textInput, error));
            if (c.fileIsOpenToTick) {
                ASSERT_TRUE(tap.patch.link(tap.tap, JTextTapObj::fileIsOpenOutput, *relay,
                                           TickRelay::integerInput, error));
            }
            ASSERT_TRUE(tap.patch.link(*relay, 0, tap.tap, tickInput, error)) << error;
        } else if (c.fileIsOpenToTick) {
            ASSERT_TRUE(tap.patch.link(tap.tap, JTextTapObj::fileIsOpenOutput, tap.tap, tickInput, error))
                << error;
        }
        JRecorder recorder(tap.tap);

        tap.send(enabledInput, 1);

        EXPECT_EQ(recorder.broadcasts(), c.expected);
        EXPECT_EQ(tap.fileIsOpen(), c.fileIsOpenAfter);
        EXPECT_FALSE(isOpenHere(path));
    }
}

TEST(TextTapEngine, ATickWhileNoFileIsOpenOnlyStoresItsValue) {
    TempFolder folder;
    TapPatch tap;
    tap.setFileName(folder.write("file.txt", "one\n"));
    tap.send(enabledInput, 1);
    JRecorder recorder(tap.tap);

    tap.send(tickInput, 1);

    EXPECT_TRUE(recorder.broadcasts().empty());
    EXPECT_EQ(tap.text(), "one\n");
    EXPECT_EQ(tap.fileIsOpen(), 1);
}

TEST(TextTapEngine, ANameOnTheFilenameInputIsUsedByTheNextValueOnEnabled) {
    TempFolder folder;
    TapPatch tap;
    const std::string path = folder.write("file.txt", "one\n");
    JRecorder recorder(tap.tap);

    tap.send(fileNameInput, path);

    EXPECT_TRUE(recorder.broadcasts().empty());
    EXPECT_FALSE(isOpenHere(path));
    EXPECT_EQ(tap.fileName(), path);

    tap.send(enabledInput, 1);

    EXPECT_EQ(recorder.broadcasts(), (Broadcasts{fileIsOpenSent(1), textSent("one\n")}));
}

TEST(TextTapEngine, ACloneMadeWhileTheFileIsOpenHasNoFile) {
    TempFolder folder;
    TapPatch tap;
    const std::string path = folder.write("file.txt", "one\ntwo\n");
    tap.setFileName(path);
    // The clone is made and ticked while the source's file is open: a clone
    // that shared it would read its first line, and take it from the source.
    std::unique_ptr<JModuleObj> clone;
    tap.tap.setBroadcastObserver([&clone](JModuleObj& module, int output) {
        if (output != JTextTapObj::fileIsOpenOutput || clone) return;
        clone.reset(static_cast<JModuleObj*>(module.clone()));
        JPatch::send(*clone, tickInput, 1);
    });

    tap.send(enabledInput, 1);
    tap.tap.setBroadcastObserver(nullptr);

    ASSERT_TRUE(clone);
    EXPECT_EQ(tap.text(), "one\ntwo\n");
    EXPECT_EQ(std::get<std::string>(readOutput(*clone, JTextTapObj::textOutput)), "");
    EXPECT_EQ(std::get<int>(readOutput(*clone, JTextTapObj::fileIsOpenOutput)), 1);
    EXPECT_FALSE(isOpenHere(path));
}

}  // namespace
