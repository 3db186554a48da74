/*
 * Runs escapeControlBytes and hasControlBytes over one table of byte strings paired with their
 * expected escaped forms. The first test takes each case alone; the second sets the same cases at
 * many offsets inside plain text. In both, hasControlBytes must agree with whether escaping
 * changes the text.
 */
#include <gtest/gtest.h>

#include "fundor/ControlBytes.h"

namespace {

struct EscapeCase {
    const char* what;
    std::string text;
    std::string escaped;
};

// Bytes 0x80 to 0x9f stay only inside a well-formed UTF-8 character: e2 82 ac is kept, while the
// cut-short e2 82 gives "\x82" escaped. A literal is split where a hex digit follows a hex escape,
// since "\x7fb" would be read as one escape.
const EscapeCase escapeCases[] = {
    {"plain text", "values set", "values set"},
    {"line breaks and tabs", "a\nb\r\tc", "a\\nb\\r\\tc"},
    {"a C0 control sequence", "\x1b[31mred\x07", "\\x1b[31mred\\x07"},
    {"DEL",
     "a\x7f"
     "b",
     "a\\x7fb"},
    {"raw C1 bytes, first and last", "\x80\x9b\x9f", "\\x80\\x9b\\x9f"},
    {"a raw byte past C1", "\xa0", "\xa0"},
    {"U+009B in UTF-8",
     "a\xc2\x9b"
     "b",
     "a\\xc2\\x9bb"},
    {"U+0080 and U+009F", "\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},
    {"U+00A0, just past C1", "\xc2\xa0", "\xc2\xa0"},
    {"accents, a euro sign and an emoji, whose bytes include 0x80 to 0x9f",
     "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
    {"a sequence cut short", "\xe2\x82", "\xe2\\x82"},
    {"a lead byte before a C1 control in UTF-8", "\xc2\xc2\x9b", "\xc2\\xc2\\x9b"},
    {"an overlong form", "\xc0\x80", "\xc0\\x80"},
    {"an encoded surrogate", "\xed\xa0\x80", "\xed\xa0\\x80"},
    {"past U+10FFFF", "\xf4\x90\x80\x80", "\xf4\\x90\\x80\\x80"},
    {"a NUL byte", std::string("a\0b", 3), "a\\x00b"},
};

TEST(EscapeControlBytes, escapesEveryControlAndKeepsAnyOtherTextAndGivesTheSameWhenEscapedAgain) {
    for (const EscapeCase& c : escapeCases) {
        const std::string escaped = escapeControlBytes(c.text);
        EXPECT_EQ(escaped, c.escaped) << c.what;
        // Holds because a backslash is itself left alone: "\x07" written out as four characters is
        // plain text the second time.
        EXPECT_EQ(escapeControlBytes(escaped), escaped) << c.what;
        EXPECT_EQ(hasControlBytes(c.text), escaped != c.text) << c.what;
    }
}

TEST(EscapeControlBytes, findsAControlWhereverItLiesInALongPlainText) {
    // Plain text is looked through in blocks: every place before, across and
    // after the edge of one.
    for (const EscapeCase& c : escapeCases) {
        for (size_t before = 0; before <= 130; ++before) {
            const std::string plainBefore(before, 'a'), plainAfter(200 - before, 'z');
            const std::string text = plainBefore + c.text + plainAfter;
            EXPECT_EQ(escapeControlBytes(text), plainBefore + c.escaped + plainAfter) << c.what << before;
            EXPECT_EQ(hasControlBytes(text), c.escaped != c.text) << c.what << before;
        }
    }
}

}  // namespace
