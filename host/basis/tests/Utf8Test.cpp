/*
 * Runs the decoder over a table of valid, malformed and cut-off sequences, each from position 0,
 * then over a view shorter than its memory and a start past 0. The invalid rows also fix how many
 * bytes make up one invalid piece.
 */
#include <gtest/gtest.h>

#include <string>

#include "basis/Utf8.h"

namespace {

// In each row exactly one of length and invalidLength is 0. The text is a std::string so that it
// can hold a NUL.
struct Case {
    const char* name;
    std::string text;
    size_t length;
    size_t invalidLength;
};

// Each text starts with the sequence under test; some have bytes after it,
// which must not count.
const Case cases[] = {
    {"an ASCII byte", "a\xc3\xa9", 1, 0},
    {"NUL", std::string(1, '\0') + "x", 1, 0},
    {"two bytes", "\xc3\xa9!", 2, 0},
    {"three bytes", "\xe2\x82\xac", 3, 0},
    {"four bytes", "\xf0\x9f\x98\x80", 4, 0},
    {"the last code point", "\xf4\x8f\xbf\xbf", 4, 0},
    {"a stray continuation byte",
     "\x80"
     "a",
     0, 1},
    {"an overlong lead of two bytes", "\xc0\xaf", 0, 1},
    {"an overlong form of three bytes", "\xe0\x80\xaf", 0, 1},
    {"an overlong form of four bytes", "\xf0\x8f\xbf\xbf", 0, 1},
    {"a surrogate", "\xed\xa0\x80", 0, 1},
    {"past U+10FFFF", "\xf4\x90\x80\x80", 0, 1},
    {"a lead that no sequence has", "\xf5\x80\x80\x80", 0, 1},
    {"a sequence broken after its second byte",
     "\xe2\x82"
     "a",
     0, 2},
    {"a sequence broken after its third byte",
     "\xf0\x9f\x98"
     "a",
     0, 3},
    {"a sequence cut off by the end after its lead", "\xe2", 0, 1},
    {"a sequence cut off by the end after two bytes", "\xf0\x9f", 0, 2},
    {"a sequence cut off by the end after three bytes", "\xf0\x9f\x98", 0, 3},
};

TEST(Utf8, aSequenceIsTakenWholeOrItsLongestValidStartIsOneInvalidPiece) {
    for (const Case& c : cases) {
        Utf8Sequence sequence = utf8SequenceAt(c.text, 0);
        // EXPECT lets the remaining rows run after a failure, and the name tells which row failed.
        EXPECT_EQ(sequence.length, c.length) << c.name;
        EXPECT_EQ(sequence.invalidLength, c.invalidLength) << c.name;
    }
}

TEST(Utf8, theEndOfTheViewEndsTheTextWhateverFollowsInMemory) {
    const std::string whole = "\xe2\x82\xac";
    // The byte ac still lies in memory right behind this view; a decoder that read it would return
    // 3.
    EXPECT_EQ(utf8SequenceAt(std::string_view(whole).substr(0, 2), 0).length, 0u);
    EXPECT_EQ(utf8SequenceAt(std::string_view(whole).substr(0, 2), 0).invalidLength, 2u);
    EXPECT_EQ(utf8SequenceAt("x\xe2\x82\xac", 1).length, 3u);
}

}  // namespace
