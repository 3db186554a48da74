/*
 * Checks how objects save their fields as lines of KEY VALUE and load them again. The put
 * functions add entries to a JOutputStream, whose text is parsed by JDictionary::putLines(), and
 * the get functions then look the entries up by key. What cannot be written is refused on the way
 * out, and a malformed line stops the way in with an error that names its place.
 */
#include <gtest/gtest.h>

#include "fundor/JArray.h"
#include "fundor/JPersistence.h"
#include "fundor/JString.h"
#include "fundor/PatchFormat.h"
#include "testing/HostOnlyCalls.h"

namespace {

// Saves an integer and a text, as a module's writeContent does.
class Saved : public JObject {
public:
    int number = 0;
    JString text;

protected:
    void writeContent(JOutputStream& out) override {
        putInteger(out, "number", number);
        putObject(out, "text", text);
    }
    void readContent(JDictionary& in) override {
        // The default differs from the number the test saves, so a lost entry cannot pass for a
        // loaded one.
        number = getInteger(in, "number", -1);
        // A missing key gives null and another kind of value fails the cast; either way text keeps
        // what it had.
        if (auto* saved = dynamic_cast<JString*>(getObject(in, "text"))) text = *saved;
    }
};

Saved roundTrip(const Saved& original) {
    // Saves a copy, because writeContent() is not const and the original is.
    Saved source = original;
    JOutputStream out;
    saveContent(source, out);
    JDictionary in;
    std::string error;
    // The lines are indented as entries stand under their module in a patch, so reading has to
    // accept the indent.
    EXPECT_TRUE(in.putLines(out.text("  "), "saved.patch", error)) << error;
    Saved loaded;
    loadContent(loaded, in);
    return loaded;
}

}  // namespace

TEST(PersistenceTest, integersAndTextsComeBackUnchanged) {
    const char* texts[] = {"",
                           "plain",
                           "with \"quotes\"",
                           "back\\slash \\n not a break",
                           "two\nlines\r\n",
                           "tab\there",
                           "bell\x07 and \x1f",
                           "# not a comment"};
    for (const char* text : texts) {
        Saved original;
        // The smallest int, written as a difference because 2147483648 does not fit an int before
        // the minus applies.
        original.number = -2147483647 - 1;
        original.text = text;
        Saved loaded = roundTrip(original);
        EXPECT_EQ(loaded.number, original.number);
        EXPECT_EQ(loaded.text.str(), std::string(text));
    }
}

TEST(PersistenceTest, aMissingKeyGivesTheDefault) {
    JDictionary in;
    std::string error;
    // Holds another key, so the lookups fail in a dictionary that is not empty.
    ASSERT_TRUE(in.putLines("other 5\n", "saved.patch", error));
    EXPECT_EQ(JObject::getInteger(in, "number", 42), 42);
    EXPECT_EQ(JObject::getObject(in, "text"), nullptr);
}

TEST(PersistenceTest, aMalformedLineIsAnErrorNamingTheFileAndTheLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"a 1\nb \"open\n", "demo.patch:2: unterminated text"},
        {"a 1\n\nc\n", "demo.patch:3: expected KEY VALUE"},
        {"a 1 2\n", "demo.patch:1: expected KEY VALUE"},
        {"a word\n", "demo.patch:1: bad value 'word' (a number, or a text in double quotes)"},
        {"a \"bad \\q\"\n", "demo.patch:1: bad escape \\q in text"},
        {"a 99999999999\n", "demo.patch:1: number out of range '99999999999'"},
    };
    // The error is the given name, the line counted from 1 with blank lines included, and the
    // reason. A bare word is refused here, whereas readPatchText() keeps it for the module to
    // read.
    for (const Case& c : cases) {
        JDictionary in;
        std::string error;
        EXPECT_FALSE(in.putLines(c.text, "demo.patch", error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(PersistenceTest, commentsAndBlankLinesAreSkippedAndRealsKeepTheirKind) {
    JDictionary in;
    std::string error;
    ASSERT_TRUE(in.putLines("# saved\n\n  ratio 2.0   # the ratio\n  tiny 1e-300\n", "x", error)) << error;
    EXPECT_DOUBLE_EQ(JObject::getReal(in, "ratio", 0), 2.0);
    EXPECT_EQ(formatValue(*JObject::getObject(in, "ratio")), "2.0");
    EXPECT_EQ(JObject::getReal(in, "tiny", 0), 1e-300);
    EXPECT_EQ(JObject::getInteger(in, "ratio", 7), 7);  // a real is no integer
}

TEST(PersistenceTest, aWholeRealBeyondTheIntegersReadsBackAsThatReal) {
    // Written as 4294967296.0: digits beyond int, then the mark of a real.
    const double reals[] = {4294967296.0, -3e9, 123456789012345.0, 2147483648.0};
    for (double real : reals) {
        JOutputStream out;
        JObject::putReal(out, "value", real);
        JDictionary in;
        std::string error;
        ASSERT_TRUE(in.putLines(out.text(), "saved.patch", error)) << error;
        EXPECT_EQ(JObject::getReal(in, "value", 0), real) << out.text();
    }
}

TEST(PersistenceTest, aValueOrAKeyThatTheFormatCannotWriteIsRefusedAndNothingIsWritten) {
    JOutputStream out;
    JArray list;
    JObject::putObject(out, "list", list);
    JObject::putInteger(out, "two words", 1);
    JObject::putInteger(out, "", 1);
    JObject::putInteger(out, "#comment", 1);
    // Each of these keys would break its line: a space makes one word too many, an empty key
    // leaves only the value, and # begins a comment. A refused put leaves no entry, only its
    // reason, in the order of the calls.
    EXPECT_TRUE(out.entries().empty());
    ASSERT_EQ(out.refusals().size(), 4u);
    EXPECT_NE(out.refusals()[0].find("'list': a JArray cannot be written"), std::string::npos);
    EXPECT_NE(out.refusals()[1].find("'two words': "), std::string::npos);
}
