// The "/json" body as text, without a socket: numbers that read back to the
// same double, strings that a JSON parser takes whatever bytes they held.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "text/JsonText.h"

using xservertext::jsonNumber;
using xservertext::jsonString;

TEST(XServerJsonText, aRealReadsBackToTheSameDoubleAndANonFiniteOneIsNull) {
    const double values[] = {0.0,
                             -0.0,
                             0.1,
                             1.0 / 3,
                             -2.5,
                             1e20,
                             1e300,
                             -1e-300,
                             5e-324,
                             123456.789,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min()};
    for (double value : values) {
        const std::string text = jsonNumber(value);
        char* end = nullptr;
        EXPECT_EQ(std::strtod(text.c_str(), &end), value) << text;
        EXPECT_EQ(*end, '\0') << text;
        EXPECT_EQ(std::signbit(std::strtod(text.c_str(), nullptr)), std::signbit(value)) << text;
        // JSON's grammar: no "inf", no leading "+", no bare "." at either end.
        EXPECT_EQ(text.find_first_not_of("-0123456789.e+"), std::string::npos) << text;
        EXPECT_NE(text.front(), '.');
        EXPECT_NE(text.back(), '.');
    }
    EXPECT_EQ(jsonNumber(0.1), "0.1");
    EXPECT_EQ(jsonNumber(2), "2");
    for (double value :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_EQ(jsonNumber(value), "null");
}

TEST(XServerJsonText, aStringEscapesEveryControlByteAndReplacesWhatIsNotUtf8) {
    const struct {
        std::string text;
        const char* json;
    } cases[] = {
        {"", "\"\""},
        {"plain text, 1 & 2 < 3", "\"plain text, 1 & 2 < 3\""},
        {"\"quoted\" \\ back", "\"\\\"quoted\\\" \\\\ back\""},
        {"a\nb\rc\td\be\ff", "\"a\\nb\\rc\\td\\be\\ff\""},
        {std::string("\0\x01\x1b\x1f", 4), "\"\\u0000\\u0001\\u001b\\u001f\""},
        {"\x7f", "\"\\u007f\""},
        // C1 controls in UTF-8, and the characters on either side of them.
        {"\xc2\x80\xc2\x9b\xc2\x9f", "\"\\u0080\\u009b\\u009f\""},
        {"\xc2\xa0\xc3\xa9", "\"\xc2\xa0\xc3\xa9\""},
        {"\xe2\x82\xac \xf0\x9f\x98\x80", "\"\xe2\x82\xac \xf0\x9f\x98\x80\""},
        // A lone C1 byte, a lone continuation, a cut sequence, an overlong
        // form, a surrogate, a code point past U+10FFFF and bytes never used.
        {"a\x9b"
         "b",
         "\"a\xef\xbf\xbd"
         "b\""},
        {"\x80", "\"\xef\xbf\xbd\""},
        {"\xe2\x82", "\"\xef\xbf\xbd\""},
        {"\xe2\x82x", "\"\xef\xbf\xbdx\""},
        {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
        {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"\xfe\xff", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonString(c.text), c.json) << c.text;
}

TEST(XServerJsonText, theBodyHoldsBothSidesByKindInIndexOrder) {
    xservertext::ValueLists inputs{{1, -2}, {0.5, std::nan("")}, {"a", "\""}};
    xservertext::ValueLists outputs{{3}, {1e21}, {""}};
    EXPECT_EQ(xservertext::valuesJson(inputs, outputs),
              "{\"inputs\":{\"int\":[1,-2],\"real\":[0.5,null],\"string\":[\"a\",\"\\\"\"]},"
              "\"outputs\":{\"int\":[3],\"real\":[1e+21],\"string\":[\"\"]}}");
}
