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
