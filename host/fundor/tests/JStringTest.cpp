/*
 * Checks that str() leaves the text in a JString that stays, but moves it out of one that is about
 * to go.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "fundor/JString.h"

TEST(JStringTest, aStringAboutToGoHandsItsTextOverAndIsEmptyAfterwards) {
    // Far too long for a string's internal buffer, where even a move copies characters; equal
    // addresses below therefore show a real handover.
    const std::string large(1 << 20, 'x');
    JString kept(large);
    EXPECT_EQ(kept.str(), large);
    EXPECT_EQ(kept.length(), static_cast<int>(large.size()))
        << "reading the text of a string that stays leaves it in place";

    JString going(large);
    const char* characters = going.str().data();
    std::string taken = std::move(going).str();
    EXPECT_EQ(taken, large);
    EXPECT_EQ(taken.data(), characters) << "the text itself was handed over, not a copy";
    EXPECT_EQ(going.length(), 0);
    EXPECT_EQ(going, "");
    EXPECT_EQ(JString("temporary").str(), "temporary");
}
