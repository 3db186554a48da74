/*
 * Checks the JSON that the canvas is sent: one module with its pins and face, the property sheet,
 * the whole patch with its links, and the text form of any JSON value. The fixture gives each test
 * its own empty JPatch, filled with built-in classes or with a PinTable whose pins the test
 * chooses. Most expectations are tables walked by one loop, with the case named in the failure
 * message.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "basis/Utf8.h"
#include "basis/ValueKinds.h"
#include "canvasserver/PatchJson.h"
#include "tarnel/JHostModules.h"
#include "tarnel/JPatch.h"
#include "testing/PinTable.h"

using json = nlohmann::ordered_json;

namespace {

class PatchJsonTest : public ::testing::Test {
protected:
    JModuleObj& add(const std::string& name, const std::string& className) {
        std::string error;
        JModuleObj* module = patch.add(name, className, error);
        EXPECT_NE(module, nullptr) << error;
        return *module;
    }
    // The module is always called m, which is why a link from its first unnamed output reads
    // "m.0". The patch owns the module, so the reference lasts no longer than the patch.
    JModuleObj& addPins(std::vector<PinTable::Pin> inputs, std::vector<PinTable::Pin> outputs) {
        std::string error;
        JModuleObj* module = patch.add("m", std::make_unique<PinTable>(inputs, outputs), error);
        EXPECT_NE(module, nullptr) << error;
        return *module;
    }

    JPatch patch;
};

struct PinCase {
    const char* side;
    size_t index;
    // The pin's own name, or its index when it has none or an earlier pin of its side took the
    // name: outputs x, y, unnamed and x are tagged x, y, 2 and 3.
    const char* tag;
    const char* kind;
    // The value as JSON text, so a string has its quotes within; nullptr means that the pin must
    // carry no value at all, as for the inputs.
    const char* value;
};

// PinTable's outputs hold their number in their kind.
const PinCase pinCases[] = {
    {"inputs", 0, "a", "int", nullptr},     {"inputs", 1, "1", "real", nullptr},
    {"outputs", 0, "x", "int", "0"},        {"outputs", 1, "y", "real", "1.5"},
    {"outputs", 2, "2", "string", "\"2\""}, {"outputs", 3, "3", "int", "3"},
};

TEST_F(PatchJsonTest, eachPinGivesTheNameItsFaceTitlesItByItsKindAndAnOutputItsValue) {
    JModuleObj& module =
        addPins({{"a", integerKind.id}, {"", realKind.id}},
                {{"x", integerKind.id}, {"y", realKind.id}, {"", textKind.id}, {"x", integerKind.id}});
    json shown = moduleJson(module);
    const std::string face = shown["face"];
    for (const PinCase& c : pinCases) {
        const json& pin = shown[c.side].at(c.index);
        SCOPED_TRACE(std::string(c.side) + " " + std::to_string(c.index));
        EXPECT_EQ(pin["tag"], c.tag);
        EXPECT_EQ(pin["kind"], c.kind);
        if (c.value)
            EXPECT_EQ(pin["value"], c.value);
        else
            EXPECT_FALSE(pin.contains("value"));
        // The " (" after the tag keeps a short tag from matching the start of a longer name in the
        // face.
        EXPECT_NE(face.find(std::string("<title>") + c.tag + " ("), std::string::npos) << face;
    }
}

struct SourceCase {
    const char* className;
    JValue value;
    // The whole object expected under "value", so a "word" beside an ordinary number would fail
    // the comparison too.
    json shown;
};

const SourceCase sourceCases[] = {
    {"Integer", 7, {{"kind", "int"}, {"value", 7}}},
    {"Real", 2.5, {{"kind", "real"}, {"value", 2.5}}},
    {"Real", 10.0, {{"kind", "real"}, {"value", 10.0}}},
    {"Text", std::string("say \"hi\""), {{"kind", "string"}, {"value", "say \"hi\""}}},
    // JSON has no number for them: null, and their word beside.
    {"Real",
     std::numeric_limits<double>::infinity(),
     {{"kind", "real"}, {"value", nullptr}, {"word", "inf"}}},
    {"Real",
     -std::numeric_limits<double>::infinity(),
     {{"kind", "real"}, {"value", nullptr}, {"word", "-inf"}}},
    {"Real",
     std::numeric_limits<double>::quiet_NaN(),
     {{"kind", "real"}, {"value", nullptr}, {"word", "nan"}}},
};

TEST_F(PatchJsonTest, theSheetOfASourceGivesItsValueAsTheKindItHolds) {
    for (const SourceCase& c : sourceCases) {
        // A patch for each case, so that the name s is free every time.
        JPatch fresh;
        std::string error;
        JModuleObj* module = fresh.add("s", c.className, error);
        ASSERT_NE(module, nullptr) << error;
        // The cast is unchecked: a class named in the table must be a JSourceObj.
        static_cast<JSourceObj&>(*module).setValue(c.value);
        json sheet = sheetJson(*module);
        EXPECT_EQ(sheet["name"], "s");
        EXPECT_EQ(sheet["value"], c.shown) << c.className;
        // So does the property of the value.
        for (const json& property : sheet["properties"])
            if (property["name"] == "value") {
                // A missing "word" becomes null on both sides, so this also checks that an
                // ordinary value's property has none.
                EXPECT_EQ(property.value("word", json()), c.shown.value("word", json())) << property;
            }
    }
    // A module that is not a source has no value to show, and its sheet leaves the key out.
    EXPECT_FALSE(sheetJson(addPins({}, {})).contains("value"));
}

TEST_F(PatchJsonTest, linksAreNamedByTheirPinsAndCarryTheValueOnTheirOutput) {
    JModuleObj& number = add("n", "Integer");
    JModuleObj& print = add("p", "Print");
    JModuleObj& pins = addPins({}, {{"", textKind.id}});
    std::string error;
    ASSERT_TRUE(patch.link(number, 0, print, 0, error)) << error;
    // Input 2 of Print is its string input; the PinTable's output 0 holds its number as text,
    // hence the value "0" with quotes in the link.
    ASSERT_TRUE(patch.link(pins, 0, print, 2, error)) << error;
    const MappedText text = patchJsonText(patch, FaceForm::whole, {{"revision", 7}}, 0);
    json shown = json::parse(text.begin(), text.end());
    // Arrays compare in order, so the links must come in the order they were made. The Integer was
    // never set and shows 0.
    EXPECT_EQ(shown["links"], json::parse(R"([{"from": "n.out", "to": "p.int", "value": "0"},
                                              {"from": "m.0", "to": "p.string", "value": "\"0\""}])"));
    EXPECT_EQ(shown["modules"].size(), 3u);
    for (const char* builtIn : {"Integer", "Print", "Real", "Text"})
        EXPECT_NE(std::find(shown["classes"].begin(), shown["classes"].end(), builtIn),
                  shown["classes"].end())
            << builtIn;
    EXPECT_EQ(shown["revision"], 7) << "the fields added come last";
    // The four are links, modules, classes and the added revision; a new field of the patch's JSON
    // has to be counted here.
    EXPECT_EQ(shown.size(), 4u);
}

struct TextCase {
    const char* name;
    std::string text;
    std::string sent;
};

// Bytes that are not UTF-8 become U+FFFD, which is ef bf bd: one for a stray ff, and one for the
// two bytes e2 82 of an unfinished sequence. The literals are split before b because b would be
// read as another digit of the hex escape.
const TextCase textCases[] = {
    {"line breaks and controls", "a\nb\x01", "\"a\\nb\\u0001\""},
    {"UTF-8", "caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
    {"a byte that starts no sequence",
     "a\xff"
     "b",
     "\"a\xef\xbf\xbd"
     "b\""},
    {"a sequence cut off by the end", "a\xe2\x82", "\"a\xef\xbf\xbd\""},
};

TEST(PatchJsonText, jsonIsSentOnOneLineAsUtf8WhateverBytesAModuleGives) {
    for (const TextCase& c : textCases) {
        std::string sent = jsonText(json(c.text));
        EXPECT_EQ(sent, c.sent) << c.name;
        EXPECT_EQ(sent.find('\n'), std::string::npos) << c.name;
        // ASSERT and not EXPECT: a sequence of length 0 would leave at where it is and the loop
        // would not end.
        for (size_t at = 0; at < sent.size(); at += utf8SequenceAt(sent, at).length)
            ASSERT_NE(utf8SequenceAt(sent, at).length, 0u) << c.name << " at " << at;
    }
}

}  // namespace
