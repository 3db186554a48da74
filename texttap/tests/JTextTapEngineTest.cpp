// The reading engine on real files: what one value on each input sends, the
// text of whole-file reads, and ticks that come back during a read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>

#include "TextTapTestSupport.h"
#include "hostside/JModuleHostSide.h"
#include "pictel/JDebugCapture.h"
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

// A file written with the case's content, or a path of the system's named
// by the content.
enum class Target { textFile, missingFile, emptyName, systemPath };

struct EnabledCase {
    std::string description;
    Target target;
    std::string content;
    std::vector<int> values;
    Broadcasts expected;
    std::string textAfter;
    int fileIsOpenAfter;
};

TEST(TextTapEngine, eachValueOnEnabledSendsWhatTheFileAllows) {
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
        {"memory that cannot be read: 0 follows the 1", Target::systemPath, "/proc/self/mem", {1},
         {fileIsOpenSent(1), fileIsOpenSent(0)}, previousText, 0},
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
            case Target::systemPath:
                path = c.content;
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

// Lets every read that waits in the open of a FIFO go on, once a while has
// passed: it opens the FIFO as a writer and closes it again, until it goes.
// So a read that opens a FIFO fails its test instead of hanging it.
class FifoWatchdog {
public:
    explicit FifoWatchdog(std::string fifo) : fifo_(std::move(fifo)), thread_([this] { watch(); }) {}
    ~FifoWatchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        ended_.notify_one();
        thread_.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        auto wait = std::chrono::milliseconds(10000);
        while (!ended_.wait_for(lock, wait, [this] { return done_; })) {
            int writer = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) ::close(writer);
            wait = std::chrono::milliseconds(100);
        }
    }

    const std::string fifo_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

// A Unix socket bound at path, closed when it goes; the name stays.
class BoundSocket {
public:
    explicit BoundSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot bind " + path);
    }
    ~BoundSocket() { ::close(fd_); }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

private:
    int fd_;
};

TEST(TextTapEngine, aNameThatIsNoRegularFileIsRefusedBeforeItIsOpenedWithOneLineInTheDebugLog) {
    TempFolder folder;
    const std::string fifo = folder.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    FifoWatchdog watchdog(fifo);
    std::filesystem::create_symlink("fifo", folder.path("link to the fifo"));
    BoundSocket socket(folder.path("socket"));
    std::filesystem::create_directory(folder.path("folder"));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"fifo", "a FIFO"},
        {"link to the fifo", "a FIFO"},
        {"socket", "a socket"},
        {"folder", "a folder"},
    };
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        TapPatch tap;
        readPreviousText(tap, folder);
        tap.setFileName(folder.path(name));
        JRecorder recorder(tap.tap);
        JDebugCapture log;

        tap.send(enabledInput, 1);

        EXPECT_EQ(recorder.broadcasts(), Broadcasts{fileIsOpenSent(0)});
        EXPECT_EQ(tap.text(), previousText);
        EXPECT_EQ(tap.fileIsOpen(), 0);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"JTextTapObj: not reading '" + folder.path(name) +
                                                        "': " + kind + ", not a regular file"});
    }
}

struct TextCase {
    std::string description;
    std::string content;
    std::string expected;
};

TEST(TextTapEngine, theTextIsTheFileByteForByte) {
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

// The text of the file read piece by piece with fgets, as a tick reads it:
// each piece up to its first NUL, joined without separators.
std::string fgetsText(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(path.c_str(), "r"), std::fclose);
    std::string text;
    char piece[JTextTapObj::lineBufferSize - 1];
    while (std::fgets(piece, sizeof piece, stream.get())) text += piece;
    return text;
}

// Lines of random lengths up to `longestLine`, a NUL among every `nulEvery`
// characters on average, always the same for the same numbers. Long enough
// that pieces, NULs and line ends fall on every side of where a large read
// may cut the file.
std::string scatteredFile(std::size_t size, std::size_t longestLine, unsigned nulEvery) {
    std::mt19937 random(static_cast<unsigned>(size + longestLine + nulEvery));
    std::uniform_int_distribution<std::size_t> lineLength(0, longestLine);
    std::uniform_int_distribution<unsigned> character(0, nulEvery - 1);
    std::string text;
    while (text.size() < size) {
        for (std::size_t n = lineLength(random); n > 0; --n)
            text += character(random) == 0 ? '\0' : static_cast<char>('a' + character(random) % 26);
        text += '\n';
    }
    return text;
}

// Short lines that fill `size` characters, then `tail`.
std::string linesThen(std::size_t size, const std::string& tail) {
    std::string text;
    while (text.size() < size) {
        text.append(std::min<std::size_t>(99, size - text.size() - 1), 'l');
        text += '\n';
    }
    return text + tail;
}

// A line of 25000 characters that starts 5000 before `mebibyte`, with a NUL in
// its first piece before the MiB and one in its second piece after it.
std::string longLineAcross(std::size_t mebibyte) {
    std::string text = linesThen(mebibyte - 5000, std::string(25000, 'a') + "\nnext\n");
    text[mebibyte - 100] = '\0';
    text[mebibyte + 6000] = '\0';
    return text;
}

TEST(TextTapEngine, theTextIsWhatReadingTheFilePieceByPieceGives) {
    const std::string a9997(longestPiece - 1, 'a');
    const std::string a9998(longestPiece, 'a');
    // A large file is read in blocks that meet here, among other places.
    const std::size_t mebibyte = std::size_t(1) << 20;
    using namespace std::string_literals;
    // clang-format off
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"an empty file", ""},
        {"no line end at the end", "first\nlast"},
        {"CRLF line ends", "one\r\ntwo\r\n"},
        {"lone CRs", "one\rtwo\rthree"},
        {"one line of 9998 characters", a9998 + "\n"},
        {"one line of 9999 characters", a9998 + "b\n"},
        {"one line of 20000 characters", std::string(20000, 'x') + "\n"},
        {"a NUL at the start of a line", "\0abc\nnext\n"s},
        {"a NUL at the start of a long line's second piece", a9998 + "\0bbb\nnext\n"s},
        {"a NUL in the middle of a piece", "ab\0cd\nef\n"s},
        {"NULs in a piece and in its first characters", "a\0b\0c\n\0\0\n"s},
        {"a NUL as the last character of a full piece", a9997 + "\0bbb\nnext\n"s},
        {"a NUL just before a line end", "ab\0\ncd\n"s},
        {"a line of 30000 NULs", std::string(30000, '\0') + "x\ny\n"},
        {"bytes that are not UTF-8", "\xff\xfe\x80 \xc3\x28\n\xf0\x9f\n"},
        {"a NUL just before the first MiB, its line end after it", linesThen(mebibyte - 3, "ab\0cdefgh\nnext\n"s)},
        {"a NUL just after the first MiB, in a piece begun before it", linesThen(mebibyte - 3, "abc\0def\nnext\n"s)},
        {"a NUL's piece whose line end is the first character past the first MiB",
         linesThen(mebibyte - 2, "a\0\nnext\n"s)},
        {"a long line across the first MiB, NULs in its pieces on both sides", longLineAcross(mebibyte)},
        {"1001 pieces", numberedLines(1001)},
        {"3000 pieces", numberedLines(3000)},
        {"5 MiB of lines up to 30000 characters, NULs here and there", scatteredFile(5 << 20, 30000, 5000)},
        {"3 MiB of lines up to 200 characters, NULs in most", scatteredFile(3 << 20, 200, 40)},
        {"3 MiB in one line, NULs here and there", scatteredFile(3 << 20, 4 << 20, 7000)},
    };
    // clang-format on
    for (const auto& [description, content] : cases) {
        SCOPED_TRACE(description);
        TempFolder folder;
        TapPatch tap;
        const std::string path = folder.write("file.txt", content);
        tap.setFileName(path);
        JRecorder recorder(tap.tap);

        tap.send(enabledInput, 1);

        EXPECT_EQ(recorder.broadcasts(), (Broadcasts{fileIsOpenSent(1), textSent(fgetsText(path))}));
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

TEST(TextTapEngine, aTickThatComesBackDuringARead) {
    const std::string longLine = std::string(20000, 'x') + "\n";
    // Its second piece, characters 9998 to 19995, ends its text at 15000.
    std::string longLineWithNul = longLine;
    longLineWithNul[15000] = '\0';
    // clang-format off
    const std::vector<TickCase> cases = {
        {"during file_is_open it reads the next line, and the read goes on after it",
         "one\ntwo\nthree\n", true, std::nullopt,
         {fileIsOpenSent(1), textSent("one\n"), textSent("two\nthree\n")}, 1},
        {"during file_is_open it reads the first piece of a long line, and the rest comes whole",
         longLineWithNul, true, std::nullopt,
         {fileIsOpenSent(1), textSent(std::string(longestPiece, 'x')),
          textSent(std::string(15000 - longestPiece, 'x') + "xxxx\n")}, 1},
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

TEST(TextTapEngine, aTickWhileNoFileIsOpenOnlyStoresItsValue) {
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

TEST(TextTapEngine, aNameOnTheFilenameInputIsUsedByTheNextValueOnEnabled) {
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

TEST(TextTapEngine, aCloneMadeWhileTheFileIsOpenHasNoFile) {
    TempFolder folder;
    TapPatch tap;
    const std::string path = folder.write("file.txt", "one\ntwo\n");
    tap.setFileName(path);
    // The clone is made and ticked while the source's file is open: a clone
    // that shared it would read its first line, and take it from the source.
    std::unique_ptr<JModuleObj> clone;
    hostSide(tap.tap).setBroadcastObserver([&clone](JModuleObj& module, int output) {
        if (output != JTextTapObj::fileIsOpenOutput || clone) return;
        clone.reset(static_cast<JModuleObj*>(module.clone()));
        JPatch::send(*clone, tickInput, 1);
    });

    tap.send(enabledInput, 1);
    hostSide(tap.tap).setBroadcastObserver(nullptr);

    ASSERT_TRUE(clone);
    EXPECT_EQ(tap.text(), "one\ntwo\n");
    EXPECT_EQ(std::get<std::string>(readOutput(*clone, JTextTapObj::textOutput)), "");
    EXPECT_EQ(std::get<int>(readOutput(*clone, JTextTapObj::fileIsOpenOutput)), 1);
    EXPECT_FALSE(isOpenHere(path));
}

}  // namespace
