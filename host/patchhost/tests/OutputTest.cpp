// What a run writes on stdout and stderr: no line lost without a count, no
// control byte that could drive the terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "PipedPatchHost.h"
#include "TestSupport.h"
#include "testing/TempFolder.h"
#include "testing/WaitUntil.h"

namespace {

// The reply to `help`, the console's longest, is this many lines; so many
// of them pass the 4 MB that stdout's queue holds.
constexpr int helpLines = 12;
constexpr int helps = 10000;

const std::string droppedNoticeEnd = " lines dropped: stdout was not read in time";

// A slow reader takes less in the end's wait than the queue holds: the
// lines given up on are counted too.
enum class Reading { whileTheRunGoesOn, onceTheRunEnds, slowlyOnceTheRunEnds };

class DroppedLines : public testing::TestWithParam<Reading> {};

TEST_P(DroppedLines, areCountedInALineAfterTheLastLineThatFoundRoom) {
    TempFolder folder;
    std::string patch = folder.write("quiet.patch", "module on Integer\n");
    // stdout is not read until every statement has run.
    PipedPatchHost host({"run", patch, "--console"});
    std::string statements;
    for (int n = 0; n < helps; ++n) statements += "help\n";
    // Its error says that every statement before it has run.
    statements += "mark\n";
    host.writeInput(statements);
    ASSERT_TRUE(
        host.waitForText(STDERR_FILENO, "console:" + std::to_string(helps + 1) + ": ", patienceTimeout))
        << host.text(STDERR_FILENO);

    if (GetParam() == Reading::slowlyOnceTheRunEnds) {
        host.closeInput();
        EXPECT_TRUE(host.readToEnd(STDOUT_FILENO, patienceTimeout, std::chrono::milliseconds(20)));
    } else {
        if (GetParam() == Reading::onceTheRunEnds) host.closeInput();
        EXPECT_TRUE(host.waitForText(STDOUT_FILENO, droppedNoticeEnd + "\n", patienceTimeout));
        host.closeInput();
        EXPECT_TRUE(host.readToEnd(STDOUT_FILENO, patienceTimeout));
    }
    EXPECT_TRUE(exitedCleanly(host.waitForExit(patienceTimeout))) << host.text(STDERR_FILENO);

    std::istringstream output(host.text(STDOUT_FILENO));
    std::vector<std::string> lines;
    for (std::string line; std::getline(output, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    const std::string notice = lines.back();
    lines.pop_back();
    ASSERT_EQ(notice.compare(0, 2, "# "), 0) << notice;
    ASSERT_GE(notice.size(), droppedNoticeEnd.size());
    ASSERT_EQ(notice.substr(notice.size() - droppedNoticeEnd.size()), droppedNoticeEnd) << notice;
    const long dropped = std::stol(notice.substr(2));
    EXPECT_GT(dropped, 0);
    EXPECT_EQ(static_cast<long>(lines.size()) + dropped, long{helps} * helpLines);
    for (const std::string& line : lines) ASSERT_EQ(line.find("lines dropped"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(ReadingStdout, DroppedLines,
                         testing::Values(Reading::whileTheRunGoesOn, Reading::onceTheRunEnds,
                                         Reading::slowlyOnceTheRunEnds),
                         [](const testing::TestParamInfo<Reading>& info) {
                             switch (info.param) {
                                 case Reading::whileTheRunGoesOn:
                                     return std::string("WhileTheRunGoesOn");
                                 case Reading::onceTheRunEnds:
                                     return std::string("OnceTheRunEnds");
                                 default:
                                     return std::string("SlowlyOnceTheRunEnds");
                             }
                         });

// A text module that reads a file of one long line, and a Print of it.
std::string longLinePatch(const TempFolder& folder, size_t lineBytes) {
    const std::string file = folder.write("long.txt", std::string(lineBytes, 'x'));
    return folder.write("long.patch",
                        "load JTextTapObj\n"
                        "module page JTextTapObj\n"
                        "  fileName \"" +
                            file +
                            "\"\n"
                            "module p Print\n"
                            "link page.text p.string\n");
}

TEST(ALongLine, reachesAStdoutReadAtFullSpeedWholeWithEveryLineAfterIt) {
    constexpr size_t lineBytes = 20 << 20;
    constexpr int linesAfter = 2000;
    TempFolder folder;
    auto host = startPatchHost({"run", longLinePatch(folder, lineBytes), "--console"});
    std::string statements = "send page.enabled 1\n";
    for (int n = 0; n < linesAfter; ++n) statements += "send p.int " + std::to_string(n) + "\n";
    host->writeInput(statements);
    // Before the end of the run, which gives the queue only a moment.
    EXPECT_TRUE(host->waitForLine("p.int " + std::to_string(linesAfter - 1), patienceTimeout));
    host->writeInput("quit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();

    const ChildProcess::Lines lines = host->outputLines();
    ASSERT_EQ(lines.size(), size_t{linesAfter} + 1);
    EXPECT_EQ(lines[0], "p.string \"" + std::string(lineBytes, 'x') + "\"");
    for (int n = 0; n < linesAfter; ++n) ASSERT_EQ(lines[n + 1], "p.int " + std::to_string(n));
}

// A line longer than the queue's bound that comes while the writer is busy
// waits whole; the lines after it wait behind it instead of being dropped.
TEST(ALongLine, thatWaitsForABusyWriterLetsTheLinesAfterItWaitToo) {
    constexpr size_t lineBytes = 6 << 20;
    TempFolder folder;
    PipedPatchHost host({"run", longLinePatch(folder, lineBytes), "--console"});
    // More than the pipe holds: the writer takes it and waits for the reader.
    host.writeInput("send p.string \"" + std::string(8000, 'y') + "\"\n");
    ASSERT_TRUE(waitUntil([&] { return host.unreadBytes(STDOUT_FILENO) > 0; }, patienceTimeout));
    // The refused statement's line says that the two before it were done.
    host.writeInput("send page.enabled 1\nsend p.int 7\nnothing\n");
    ASSERT_TRUE(host.waitForText(STDERR_FILENO, "console:4:", patienceTimeout)) << host.text(STDERR_FILENO);
    host.writeInput("quit\n");
    EXPECT_TRUE(host.readToEnd(STDOUT_FILENO, patienceTimeout));
    EXPECT_TRUE(exitedCleanly(host.waitForExit(patienceTimeout))) << host.text(STDERR_FILENO);

    const std::string expected = "p.string \"" + std::string(8000, 'y') + "\"\np.string \"" +
                                 std::string(lineBytes, 'x') + "\"\np.int 7\n";
    const std::string& output = host.text(STDOUT_FILENO);
    EXPECT_TRUE(output == expected) << "it ends: "
                                    << output.substr(output.size() - std::min<size_t>(output.size(), 200));
}

TEST(ALongLine, cutAtTheEndOfARunByASlowReaderIsFollowedByTheNoticeOnALineOfItsOwn) {
    TempFolder folder;
    PipedPatchHost host({"run", longLinePatch(folder, 1 << 20), "--console"});
    host.writeInput("send page.enabled 1\nquit\n");
    // Read all along, more slowly than the end's wait lets the line out.
    EXPECT_TRUE(host.readToEnd(STDOUT_FILENO, patienceTimeout, std::chrono::milliseconds(20)));
    EXPECT_TRUE(exitedCleanly(host.waitForExit(patienceTimeout))) << host.text(STDERR_FILENO);

    const std::string& output = host.text(STDOUT_FILENO);
    const std::string notice = "\n# 1 lines dropped: the run ended before stdout took them\n";
    ASSERT_GT(output.size(), notice.size());
    EXPECT_EQ(output.substr(output.size() - notice.size()), notice) << output.substr(output.size() - 200);
    const std::string cut = output.substr(0, output.size() - notice.size());
    EXPECT_EQ(cut, "p.string \"" + std::string(cut.size() - 10, 'x'));
}

struct ShownText {
    const char* what;
    std::string bytes;
    std::string shown;
};

const ShownText shownTexts[] = {
    {"DEL",
     "a\x7f"
     "b",
     "a\\x7fb"},
    {"a raw C1 byte",
     "a\x9b"
     "b",
     "a\\x9bb"},
    {"a C1 control in UTF-8",
     "a\xc2\x9b"
     "b",
     "a\\xc2\\x9bb"},
    {"an escape",
     "a\x1b"
     "b",
     "a\\x1bb"},
    {"UTF-8 text", "caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
};

TEST(ARun, writesDelAndC1ControlsEscapedInWatchedPrintedAndConsoleLinesAndInTheDebugLog) {
    TempFolder folder;
    std::string patch = folder.write("shown.patch",
                                     "load xserver\n"
                                     "module srv XServer\n"
                                     "module p Print\n"
                                     "link srv.string_0 p.string\n");
    auto host = startPatchHost({"run", patch, "--watch", "srv", "--console"});
    for (const ShownText& text : shownTexts) {
        // The value passes from the input to the output of the same name;
        // an unknown reference puts the rest of the template in the debug log.
        host->writeInput("send srv.string_0 \"" + text.bytes +
                         "\"\nget srv.string_0\nsend srv.templateText \"$x" + text.bytes + "\"\n");
        const std::string quoted = "\"" + text.shown + "\"";
        EXPECT_TRUE(host->waitForLine("srv.string_0 " + quoted, patienceTimeout))
            << text.what << host->output();
        EXPECT_TRUE(host->waitForLine("p.string " + quoted, patienceTimeout)) << text.what << host->output();
        EXPECT_TRUE(host->waitForOutput(
            [&](const ChildProcess::Lines& lines) {
                for (const std::string& line : lines)
                    if (line.rfind("srv.string_0 " + quoted + "  # output", 0) == 0) return true;
                return false;
            },
            patienceTimeout))
            << text.what << host->output();
        EXPECT_TRUE(host->waitForErrorText("\nx" + text.shown + "\n", patienceTimeout))
            << text.what << host->errors();
    }
    host->writeInput("quit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
}

}  // namespace
