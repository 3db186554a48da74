/*
 * Checks the patch text format in both directions and at each level. readPatchText() turns a text
 * into numbered statements, which are loads, modules, entries and links, and writePatchText()
 * turns statements back into text in one fixed layout. Under them, parseValue(), formatValue() and
 * patchReal() handle single values, where the kind matters as much as the number: an integer and a
 * real must stay apart through the text. Tables of cases pin the refusals, with the line and the
 * reason that a person gets to see.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fundor/JPersistence.h"
#include "fundor/PatchText.h"

namespace {

// Reports a failed read as a test failure and still returns the lines read before it.
std::vector<PatchLine> readText(const std::string& text) {
    std::vector<PatchLine> lines;
    PatchTextError error;
    EXPECT_TRUE(readPatchText(text, lines, error)) << error.line << ": " << error.reason;
    return lines;
}

// Mixes what a reader must cope with: comments, a blank line, a tab as indent, one line ending in
// CR LF among LF ones, and a text with escaped quotes, a line break and a control character.
const char* const aWholePatch =
    "# a comment\n"
    "load xserver\n"
    "load \"my plugins/x.so\"\n"
    "\n"
    "module srv XServer 40 -20.5 120 360  # placed\n"
    "  port 8080\n"
    "\tratio 2.5\n"
    "  name \"a \\\"b\\\"\\n\\x01\"\r\n"
    "module on Integer\n"
    "link on.out srv.readInput\n";

}  // namespace

TEST(PatchTextTest, aWholePatchReadsAsItsStatementsWithTheirLines) {
    const std::vector<PatchLine> lines = readText(aWholePatch);
    ASSERT_EQ(lines.size(), 8u);
    // Comments and blank lines give no statement but still count as lines, so numbers 1 and 4 are
    // absent.
    const int numbers[] = {2, 3, 5, 6, 7, 8, 9, 10};
    for (size_t n = 0; n < lines.size(); ++n) EXPECT_EQ(lines[n].number, numbers[n]);

    // std::get throws when the line holds another kind of statement, so each of these also checks
    // the kind.
    EXPECT_EQ(std::get<PatchLoad>(lines[0].statement).plugin, "xserver");
    EXPECT_EQ(std::get<PatchLoad>(lines[1].statement).plugin, "my plugins/x.so");
    const auto& srv = std::get<PatchModule>(lines[2].statement);
    EXPECT_TRUE(srv == (PatchModule{"srv", "XServer", PatchPlace{40, -20.5, 120, 360}}));
    EXPECT_EQ(formatValue(*std::get<PatchEntry>(lines[3].statement).value), "8080");
    EXPECT_EQ(formatValue(*std::get<PatchEntry>(lines[4].statement).value), "2.5");
    const auto& name = std::get<PatchEntry>(lines[5].statement);
    EXPECT_EQ(name.key, "name");
    EXPECT_STREQ(name.value->className(), "JString");
    EXPECT_EQ(formatValue(*name.value), "\"a \\\"b\\\"\\n\\x01\"");
    // A module without coordinates has no place at all, which is not the same as a place at 0 0.
    EXPECT_FALSE(std::get<PatchModule>(lines[6].statement).place);
    EXPECT_TRUE(std::get<PatchLink>(lines[7].statement) ==
                (PatchLink{PatchPin{"on", "out"}, PatchPin{"srv", "readInput"}}));
}

TEST(PatchTextTest, aPatchIsWrittenAsAPersonWritesItAndReadsBackTheSame) {
    const std::vector<PatchLine> lines = readText(aWholePatch);
    // The layout is the writer's own: comments and blank lines are dropped, entries are indented
    // by two spaces, and lines end in LF.
    const std::string written = writePatchText(lines);
    EXPECT_EQ(written,
              "load xserver\n"
              "load \"my plugins/x.so\"\n"
              "module srv XServer 40 -20.5 120 360\n"
              "  port 8080\n"
              "  ratio 2.5\n"
              "  name \"a \\\"b\\\"\\n\\x01\"\n"
              "module on Integer\n"
              "link on.out srv.readInput\n");
    const std::vector<PatchLine> again = readText(written);
    ASSERT_EQ(again.size(), lines.size());
    for (size_t n = 0; n < lines.size(); ++n) EXPECT_TRUE(again[n].statement == lines[n].statement) << n;
}

TEST(PatchTextTest, aValueKeepsItsKindThroughTheText) {
    // A real stays a real even when it is whole; a load word that would not
    // read back bare is quoted.
    const std::string written = writePatchText(readText(
        "load \"#x\"\nload \"\"\nload \"a\\nb\"\nmodule a Real\n  value +5.0\n  big 1.23456789012345e14\n"));
    EXPECT_EQ(
        written,
        "load \"#x\"\nload \"\"\nload \"a\\nb\"\nmodule a Real\n  value 5.0\n  big 123456789012345.0\n");
    // Writing what was just written must change nothing, so saving a patch again and again leaves
    // it the same.
    EXPECT_EQ(writePatchText(readText(written)), written);
}

TEST(PatchTextTest, aBareWordThatIsNoNumberIsKeptAsWrittenForTheModulesSettingToRead) {
    const std::vector<PatchLine> lines = readText("module c Counter\n  format hex\n  skipZero yes\n");
    ASSERT_EQ(lines.size(), 3u);
    // The pointer is borrowed from the entry in lines, so it is good only while lines lives. The
    // cast tells a bare word from a quoted text, which would be a JString.
    auto* word = dynamic_cast<const JBareWord*>(std::get<PatchEntry>(lines[1].statement).value.get());
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->text(), "hex");
    EXPECT_EQ(writePatchText(lines), "module c Counter\n  format hex\n  skipZero yes\n");
}

// A text that must not read, the line to blame, counted from 1, and the start of the reason. A
// long reason may be cut short here because only its beginning is compared.
struct BadText {
    const char* text;
    int line;
    const char* reason;
};

// Several rows sit just beyond a limit: -1000001 is one below the lowest coordinate, a width of 0
// is the first not above 0, and 2147483648 is one more than an int holds. Lines ending in CR alone
// need their own refusal: split at LF only, the text that starts with a comment would be one long
// comment, and its module would vanish silently.
const BadText badTexts[] = {
    {"modul x Print\n", 1, "unknown statement 'modul'"},
    {"\"load\" x\n", 1, "unknown statement 'load'"},
    {"load\n", 1, "load takes one plug-in name or path"},
    {"load a b\n", 1, "load takes one plug-in name or path"},
    {"module x\n", 1, "module takes NAME CLASS and optionally X Y WIDTH HEIGHT"},
    {"module x Print 1 2 3\n", 1, "module takes NAME CLASS and optionally X Y WIDTH HEIGHT"},
    {"module \"x\" Print\n", 1, "module takes NAME CLASS and optionally X Y WIDTH HEIGHT"},
    {"module x Print a 0 1 1\n", 1,
     "bad x 'a' (a number from -1000000 to 1000000; width and height above 0)"},
    {"module x Print 0 -1000001 1 1\n", 1, "bad y '-1000001' (a number from -1000000"},
    {"module x Print 0 0 0 1\n", 1, "bad width '0'"},
    {"module x Print 0 0 1 inf\n", 1, "bad height 'inf'"},
    {"  value 1\n", 1, "an indented entry outside a module"},
    {"load x\n  value 1\n", 2, "an indented entry outside a module"},
    {"module a Print\nlink a.out a.int\n  value 1\n", 3, "an indented entry outside a module"},
    {"module t Text\n  value\n", 2, "expected KEY VALUE"},
    {"module t Text\n  value 1 2\n", 2, "expected KEY VALUE"},
    {"module t Text\n  \"value\" 1\n", 2, "expected KEY VALUE"},
    {"module t Text\n  value 2147483648\n", 2, "number out of range '2147483648'"},
    {"module t Text\n  value \"open\n", 2, "unterminated text"},
    {"module t Text\n  value \"\\q\"\n", 2, "bad escape \\q in text"},
    {"module t Text\n  value \"a\"b\n", 2, "a text must be followed by a space"},
    {"link a.out\n", 1, "link takes MODULE.OUTPUT MODULE.INPUT"},
    {"link a b.in\n", 1, "expected MODULE.PIN, not 'a'"},
    {"link .out b.in\n", 1, "expected MODULE.PIN, not '.out'"},
    {"link a.out b.\n", 1, "expected MODULE.PIN, not 'b.'"},
    {"link a.out \"b.in\"\n", 1, "expected MODULE.PIN, not 'b.in'"},
    {"load x\n\n# fine so far\nlo\"ad y\n", 4, "a quote inside a word"},
    {"# CR alone\rmodule a Print\r", 1, "the lines end in CR alone; a patch file's lines end in LF or CR LF"},
    {"load x\r\nmodule a Print\r  value 1\r\n", 2, "the lines end in CR alone"},
};

class ABadPatchText : public testing::TestWithParam<BadText> {};

TEST_P(ABadPatchText, stopsAtItsLineWithTheReasonAndKeepsTheLinesBefore) {
    const BadText& bad = GetParam();
    std::vector<PatchLine> lines;
    PatchTextError error;
    ASSERT_FALSE(readPatchText(bad.text, lines, error));
    EXPECT_EQ(error.line, bad.line);
    // rfind() with position 0 looks only at the start of the string, so a result of 0 means that
    // the reason begins with the expected words.
    EXPECT_EQ(error.reason.rfind(bad.reason, 0), 0u) << error.reason;
    // What was read before is what the lines before the bad one read to.
    const std::string text = bad.text;
    size_t before = 0;
    for (int n = 1; n < bad.line; ++n) before = text.find('\n', before) + 1;
    const std::vector<PatchLine> expected = readText(text.substr(0, before));
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t n = 0; n < lines.size(); ++n) {
        EXPECT_EQ(lines[n].number, expected[n].number);
        EXPECT_TRUE(lines[n].statement == expected[n].statement);
    }
}

// Each row becomes a test of its own, named by its index because a test name may hold only
// letters, digits and underscores, which a patch text does not.
INSTANTIATE_TEST_SUITE_P(BadTexts, ABadPatchText, testing::ValuesIn(badTexts),
                         [](const testing::TestParamInfo<BadText>& info) {
                             return "Case" + std::to_string(info.index);
                         });

TEST(PatchTextTest, aStatementLineEndsTheModuleBeforeItWhetherOrNotItReads) {
    const struct {
        const char* line;
        bool starts;
    } cases[] = {{"link x", true},     {"modul", true}, {"  value 1", false}, {"\tlink a.b c.d", false},
                 {"# comment", false}, {"", false},     {"lo\"ad", false},    {"\"load\"", true}};
    // An unknown word such as modul still starts a statement, while an indented line never does,
    // even when it begins with link. A quote inside a word makes the line start nothing, but a
    // word quoted as a whole counts.
    for (const auto& c : cases) EXPECT_EQ(startsStatement(c.line), c.starts) << c.line;
}

TEST(PatchTextTest, aRealIsWrittenInItsShortestTextThatReadsBackAsAPersonWritesIt) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {10, "10.0"},
        {20, "20.0"},
        {200, "200.0"},
        {1e6, "1000000.0"},
        {3, "3.0"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {0, "0.0"},
        {-0.0, "-0.0"},
        {1.0 / 3, "0.3333333333333333"},
        {1e20, "100000000000000000000.0"},
        {1e21, "1e+21"},
        {1.5e300, "1.5e+300"},
        {0.000001, "0.000001"},
        {1e-7, "1e-07"},
        {-1.25e-10, "-1.25e-10"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const auto& c : cases) {
        // The table pins where the notation changes: 1e20 is written out and 1e21 gets an
        // exponent, 0.000001 is written out and 1e-7 is not. Whole numbers get .0, since 3 alone
        // would read back as an integer.
        EXPECT_EQ(patchReal(c.value), c.text);
        std::string error;
        std::unique_ptr<JObject> back = parseValue(JWord{c.text}, error);
        ASSERT_TRUE(dynamic_cast<JReal*>(back.get())) << c.text << ": " << error;
        // Compared exactly, because the shortest text must still give back the same double. Since
        // -0.0 equals 0.0 here, its sign is checked only by the text above.
        EXPECT_EQ(static_cast<JReal*>(back.get())->value, c.value) << c.text;
    }
}

namespace {

// What a number word reads to: an integer, a real (its patch word), or a
// refusal with the start of its reason.
struct NumberWord {
    // Exactly one of the three fields after the word is set in a row; the other two are null.
    const char* word;
    const char* integer;
    const char* real;
    const char* refusal;
};

// An integer too large for int is refused, not turned into a real, so +2147483647 reads and
// +2147483648 does not. A real too large becomes an infinity and one too small becomes 0.0.
// Hexadecimal is refused although the C library's strtod would take it.
const NumberWord numberWords[] = {
    {"5", "5", nullptr, nullptr},
    {"+5", "5", nullptr, nullptr},
    {"-5", "-5", nullptr, nullptr},
    {"+2147483647", "2147483647", nullptr, nullptr},
    {"+2147483648", nullptr, nullptr, "number out of range '+2147483648'"},
    {"+2.5", nullptr, "2.5", nullptr},
    {"-.5", nullptr, "-0.5", nullptr},
    {"5.", nullptr, "5.0", nullptr},
    {"1E3", nullptr, "1000.0", nullptr},
    {"inf", nullptr, "inf", nullptr},
    {"+inf", nullptr, "inf", nullptr},
    {"-inf", nullptr, "-inf", nullptr},
    {"INF", nullptr, "inf", nullptr},
    {"infinity", nullptr, "inf", nullptr},
    {"nan", nullptr, "nan", nullptr},
    {"1e400", nullptr, "inf", nullptr},
    {"-1e400", nullptr, "-inf", nullptr},
    {"1e-400", nullptr, "0.0", nullptr},
    {"0x10", nullptr, nullptr, "bad value '0x10'"},
    {"0X1p4", nullptr, nullptr, "bad value '0X1p4'"},
    {"+-5", nullptr, nullptr, "bad value '+-5'"},
    {"++5", nullptr, nullptr, "bad value '++5'"},
    {"+", nullptr, nullptr, "bad value '+'"},
    {"1e", nullptr, nullptr, "bad value '1e'"},
    {"5x", nullptr, nullptr, "bad value '5x'"},
};

}  // namespace

TEST(PatchTextTest, aNumberIsDecimalWithOneSignAndTheInfinitiesAndNanAreReals) {
    for (const NumberWord& c : numberWords) {
        std::string error;
        std::unique_ptr<JObject> value = parseValue(JWord{c.word}, error);
        if (c.refusal) {
            EXPECT_EQ(value, nullptr) << c.word;
            EXPECT_EQ(error.rfind(c.refusal, 0), 0u) << c.word << ": " << error;
            continue;
        }
        ASSERT_NE(value, nullptr) << c.word << ": " << error;
        // Compares in both directions: an integer row must give a JInteger, and a real row must
        // not.
        EXPECT_EQ(dynamic_cast<JInteger*>(value.get()) != nullptr, c.integer != nullptr) << c.word;
        // Comparing the written form works for nan too, which as a number equals nothing, not even
        // itself.
        EXPECT_EQ(formatValue(*value), c.integer ? c.integer : c.real) << c.word;
    }
}

TEST(PatchTextTest, theInfinitiesAndNanAreWrittenAsTheyAreReadAndReadBackTheSame) {
    for (const char* word : {"inf", "-inf", "nan"}) {
        // Already in the writer's layout, so it must come out unchanged.
        const std::string text = "module r Real\n  value " + std::string(word) + "\n";
        EXPECT_EQ(writePatchText(readText(text)), text);
    }
}
