/*
 * Checks that JComponent::debug() turns a call into one escaped line, with two threads writing at
 * once and with control bytes mixed with UTF-8.
 */
#include <gtest/gtest.h>

#include <thread>

#include "pictel/JComponent.h"
#include "pictel/JDebugCapture.h"

TEST(DebugLogTest, eachCallIsOneWholeLineEvenFromTwoThreadsAtOnce) {
    constexpr int callsPerThread = 2000;
    JDebugCapture capture;
    auto write = [](const char* text) {
        for (int i = 0; i < callsPerThread; ++i) JComponent::debug(text);
    };
    std::thread first(write, "first\nforged line");
    std::thread second(write, "second\r\n");
    first.join();
    second.join();
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u * callsPerThread);
    for (const std::string& line : lines)
        EXPECT_TRUE(line == "first\\nforged line" || line == "second\\r\\n") << line;
}

TEST(DebugLogTest, everyControlByteIsWrittenEscapedAndOtherBytesAsTheyAre) {
    JDebugCapture capture;
    // The literal is split before "end" because \x takes every hex digit that follows: joined,
    // \x01e would be read as a single escape.
    JComponent::debug(
        "\x1b[31mred\x07\t\x7f\x01"
        "end \xc3\xa9");
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], "\\x1b[31mred\\x07\\t\\x7f\\x01end \xc3\xa9");
}
