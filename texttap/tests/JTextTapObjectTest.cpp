// The object: registration, face, saved setting, property, pins, geometry,
// hand-over of output values and copies.
#include <gtest/gtest.h>

#include <memory>

#include "TextTapTestSupport.h"
#include "fundor/JPersistence.h"
#include "tarnel/JProperty.h"
#include "testing/HostOnlyCalls.h"
#include "testing/SideOperations.h"
#include "testing/TempFolder.h"
#include "texttap/JTextTapObj.h"

namespace {

// Builds the property list afresh on each call and relies on the file name being its first entry.
// The cast is to a reference, so an entry of another kind throws std::bad_cast and ends the test
// instead of being misread.
std::string fileNameOf(JTextTapObj& tap) {
    JArray properties = tap.getProperties();
    return dynamic_cast<JStringProperty&>(properties[0]).value.str();
}

// Sets the name through updateProperty, as a property change, and drops the result; the test of
// the taken properties checks that result itself.
void setFileName(JTextTapObj& tap, const std::string& name) {
    JStringProperty property("fileName", JString(name));
    tap.updateProperty(property);
}

// std::get throws when the output hands over another kind, so this also checks that the text
// output carries a string.
std::string textOf(JTextTapObj& tap) {
    return std::get<std::string>(readOutput(tap, JTextTapObj::textOutput));
}
int fileIsOpenOf(JTextTapObj& tap) { return std::get<int>(readOutput(tap, JTextTapObj::fileIsOpenOutput)); }

// The rectangle given to draw is the one expectFace compares with; change both together.
std::vector<JDrawing> faceOf(JTextTapObj& tap) {
    JGraphics graphics;
    tap.draw(graphics, 10, 20, 100, 60);
    return graphics.drawings();
}

void expectFace(JTextTapObj& tap, const std::string& label) {
    std::vector<JDrawing> face = faceOf(tap);
    // Guards the indexing below. A failed ASSERT leaves only this helper, so the calling test goes
    // on after it.
    ASSERT_EQ(face.size(), 1u);
    EXPECT_EQ(face[0].kind, JDrawing::text);
    EXPECT_EQ(face[0].label, label);
    EXPECT_EQ(face[0].rect, JRect(10, 20, 100, 60));
}

TEST(TextTapObject, theClassIsRegisteredUnderItsName) {
    std::unique_ptr<JObject> made = JObject::create("JTextTapObj");

    // dynamic_cast of a null pointer is null, so this one check covers both no object and an
    // object of another class, before made is dereferenced.
    ASSERT_TRUE(dynamic_cast<JTextTapObj*>(made.get()));
    EXPECT_STREQ(made->className(), "JTextTapObj");
}

TEST(TextTapObject, aNewModuleShowsTextFileAndHandsOutAnEmptyTextAndZero) {
    JTextTapObj tap;

    expectFace(tap, "TextFile");
    EXPECT_EQ(textOf(tap), "");
    EXPECT_EQ(fileIsOpenOf(tap), 0);
    EXPECT_EQ(tap.inputCount, 3);
    EXPECT_EQ(tap.outputCount, 2);
}

TEST(TextTapObject, theFaceShowsTheFileNameUntilItIsEmptied) {
    JTextTapObj tap;

    setFileName(tap, "/data/notes.txt");
    expectFace(tap, "/data/notes.txt");

    // The name set above makes this a real change back: the label must return to the default
    // instead of staying or becoming blank.
    setFileName(tap, "");
    expectFace(tap, "TextFile");
}

TEST(TextTapObject, savingAndLoadingCarriesTheFileNameAndNothingElse) {
    TempFolder folder;
    JTextTapObj saved;
    const std::string path = folder.write("notes.txt", "one\n");
    setFileName(saved, path);
    // Enabling opens the file, so the source has the text "one\n" and an open flag of 1. Without
    // that, the empty text and the 0 expected of the loaded module would prove nothing.
    JPatch::send(saved, JTextTapObj::enabledInput, 1);
    JOutputStream out;

    saveContent(saved, out);
    JDictionary dictionary;
    dictionary.putAll(out);
    JTextTapObj loaded;
    loadContent(loaded, dictionary);

    // Comparing the whole list, not just looking up the key, makes any additional saved entry fail
    // the test.
    EXPECT_EQ(out.entries(),
              (std::vector<std::pair<std::string, std::string>>{{"fileName", formatJValue(path)}}));
    EXPECT_EQ(fileNameOf(loaded), path);
    EXPECT_EQ(textOf(loaded), "");
    EXPECT_EQ(fileIsOpenOf(loaded), 0);
}

TEST(TextTapObject, loadingKeepsTheFileNameWithoutATextUnderTheKey) {
    // The cases are no entry, a number under the right key, and a string under a key that differs
    // only in letter case.
    for (const char* line : {"", "fileName 42", "filename \"other.txt\""}) {
        SCOPED_TRACE(line);
        JDictionary dictionary;
        std::string error;
        ASSERT_TRUE(dictionary.putLine(line, error)) << error;
        JTextTapObj tap;
        // The name is set before the load, so a load that cleared or replaced it would show.
        setFileName(tap, "kept.txt");

        loadContent(tap, dictionary);

        EXPECT_EQ(fileNameOf(tap), "kept.txt");
    }
}

TEST(TextTapObject, thePropertyListHoldsOnlyFileName) {
    JTextTapObj tap;
    setFileName(tap, "notes.txt");

    JArray properties = tap.getProperties();

    ASSERT_EQ(properties.size(), 1);
    // The pointer form of the cast gives null for another kind, which the next check catches
    // before the property is read.
    auto* property = dynamic_cast<JStringProperty*>(&properties[0]);
    ASSERT_TRUE(property);
    EXPECT_EQ(property->getName(), "fileName");
    EXPECT_EQ(property->value, "notes.txt");
}

TEST(TextTapObject, onlyAStringPropertyNamedFileNameIsTaken) {
    struct Case {
        std::string description;
        std::unique_ptr<JProperty> property;
        bool taken;
    };
    // clang-format off
    Case cases[] = {
        {"the file name", std::make_unique<JStringProperty>("fileName", "new.txt"), true},
        {"a name in other letters", std::make_unique<JStringProperty>("filename", "new.txt"), false},
        {"a framework property, not passed on", std::make_unique<JIntegerProperty>("x", 500, 0, 1000), false},
        {"a number named fileName", std::make_unique<JIntegerProperty>("fileName", 7, 0, 10), false},
    };
    // clang-format on
    for (Case& c : cases) {
        SCOPED_TRACE(c.description);
        JTextTapObj tap;
        setFileName(tap, "old.txt");
        // The "x" case offers 500. Comparing with the position from before the update shows that
        // the refused property had no side effect on the module either.
        const double x = tap.x;

        EXPECT_EQ(tap.updateProperty(*c.property), c.taken);

        EXPECT_EQ(fileNameOf(tap), c.taken ? "new.txt" : "old.txt");
        EXPECT_EQ(tap.x, x);
    }
}

TEST(TextTapObject, pinsHaveTheirTagsAndKinds) {
    struct Case {
        bool input;
        int index;
        const char* tag;
        int kind;
    };
    // clang-format off
    const Case cases[] = {
        {true, 0, "filename", JStringData::id},  {true, 1, "enabled", JIntegerData::id},
        {true, 2, "tick", JIntegerData::id},     {false, 0, "text", JStringData::id},
        {false, 1, "file_is_open", JIntegerData::id},
    };
    // clang-format on
    JTextTapObj tap;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(c.input ? tap.inputTag(c.index) : tap.outputTag(c.index), c.tag);
        EXPECT_EQ(c.input ? tap.inputType(c.index) : tap.outputType(c.index), c.kind);
    }
    // With three inputs and two outputs, 3 and 2 are the first indexes past the end; they must
    // give an empty tag.
    EXPECT_EQ(tap.inputTag(3), "");
    EXPECT_EQ(tap.outputTag(2), "");
}

TEST(TextTapObject, eachInputTakesOneLink) {
    JPatch patch;
    std::string error;
    JModuleObj* tap = patch.add("tap", "JTextTapObj", error);
    JModuleObj* first = patch.add("first", "Integer", error);
    JModuleObj* second = patch.add("second", "Integer", error);
    ASSERT_TRUE(tap && first && second) << error;

    ASSERT_TRUE(patch.link(*first, 0, *tap, JTextTapObj::enabledInput, error)) << error;

    // The limit counts per input: the link just made fills enabled, while tick stays free. The
    // patch must then refuse a second source for enabled, even though it comes from another
    // module.
    EXPECT_FALSE(tap->inputAllowed(JTextTapObj::enabledInput));
    EXPECT_TRUE(tap->inputAllowed(JTextTapObj::tickInput));
    EXPECT_FALSE(patch.link(*second, 0, *tap, JTextTapObj::enabledInput, error));
}

// The host's own side operations, asked directly on a module of the same place.
using SideProbe = SideOperations<JAddObj>;

TEST(TextTapObject, pinsSitWhereTheHostsSideOperationsPutThemOnTheirFaces) {
    JTextTapObj tap;
    SideProbe probe;
    // Both modules get the same place before the cases below are built, since the expected areas
    // and points are computed from the probe at that moment. The casts give the list a single
    // element type.
    for (JModuleObj* module : {static_cast<JModuleObj*>(&tap), static_cast<JModuleObj*>(&probe)}) {
        module->x = 30;
        module->y = 40;
        module->width = 120;
        module->height = 80;
    }
    JLinkObj link(&tap, 0, &tap, 0);
    struct Case {
        bool input;
        int index;
        // 0 is left, 1 top, 2 right and 3 bottom, as the probe call in each row shows. Inputs 1
        // and 2 share the top face, so their rows differ only in the index passed first.
        int face;
        JFRect area;
        JFPoint point;
    };
    // clang-format off
    const Case cases[] = {
        {true, 0, 0, probe.leftArea(0, 0, 1, 0.1, 0.8, 6), probe.leftPoint(0, link, 0, 1, 0.1, 0.8)},
        {true, 1, 1, probe.topArea(1, 1, 2, 0.25, 0.5, 6), probe.topPoint(1, link, 1, 2, 0.25, 0.5)},
        {true, 2, 1, probe.topArea(2, 1, 2, 0.25, 0.5, 6), probe.topPoint(2, link, 1, 2, 0.25, 0.5)},
        {false, 0, 2, probe.rightArea(0, 0, 1, 0.1, 0.8, 6), probe.rightPoint(0, link, 0, 1, 0.1, 0.8)},
        {false, 1, 3, probe.bottomArea(1, 1, 1, 0.1, 0.8, 6), probe.bottomPoint(1, link, 1, 1, 0.1, 0.8)},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE((c.input ? "input " : "output ") + std::to_string(c.index));
        EXPECT_EQ(c.input ? tap.inputFace(c.index) : tap.outputFace(c.index), c.face);
        EXPECT_EQ(c.input ? tap.inputArea(c.index) : tap.outputArea(c.index), c.area);
        EXPECT_EQ(c.input ? tap.inputPoint(c.index, link) : tap.outputPoint(c.index, link), c.point);
    }
}

TEST(TextTapObject, accessFillsOnlyAWrapperOfTheKindOfAnExistingOutput) {
    TempFolder folder;
    JTextTapObj tap;
    setFileName(tap, folder.write("notes.txt", "one\n"));
    JPatch::send(tap, JTextTapObj::enabledInput, 1);
    JLinkObj link(&tap, 0, nullptr, -1);
    // These starting values differ from what the outputs hold once the file is open, "one\n" and
    // 1, so a write by any of the refused calls would be visible.
    JString text("untouched");
    int number = 42;

    tap.access(JTextTapObj::textOutput, link, JIntegerData(number));
    tap.access(JTextTapObj::fileIsOpenOutput, link, JStringData(text));
    // Index 2 is the first past the two outputs; it is tried with both wrapper kinds, so neither
    // can slip through on a matching kind.
    tap.access(2, link, JStringData(text));
    tap.access(2, link, JIntegerData(number));
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(number, 42);

    // The same variables with matching kinds are filled now, which shows that the calls above were
    // refused for their kind or index and not for want of a value.
    tap.access(JTextTapObj::textOutput, link, JStringData(text));
    tap.access(JTextTapObj::fileIsOpenOutput, link, JIntegerData(number));
    EXPECT_EQ(text, "one\n");
    EXPECT_EQ(number, 1);
}

TEST(TextTapObject, clonesCopiesAndAssignedModulesHaveTheNameAndTheValuesOfTheSource) {
    TempFolder folder;
    JTextTapObj source;
    const std::string path = folder.write("notes.txt", "one\n");
    setFileName(source, path);
    JPatch::send(source, JTextTapObj::enabledInput, 1);

    // clone returns a plain pointer that the caller owns. A clone of another class would become
    // null here and fail the check in the loop.
    std::unique_ptr<JTextTapObj> cloned(dynamic_cast<JTextTapObj*>(source.clone()));
    JTextTapObj copied(source);
    JTextTapObj assigned;
    assigned = source;
    // Assigning a module to itself must not lose its name, text or open state, so the source is
    // checked along with its copies.
    source = source;

    // The checks run after every copy has been made, so they also show that copying left the
    // source's own values in place.
    for (JTextTapObj* module : {cloned.get(), &copied, &assigned, &source}) {
        ASSERT_TRUE(module);
        EXPECT_EQ(fileNameOf(*module), path);
        EXPECT_EQ(textOf(*module), "one\n");
        EXPECT_EQ(fileIsOpenOf(*module), 1);
        EXPECT_EQ(module->inputCount, 3);
        EXPECT_EQ(module->outputCount, 2);
    }
}

}  // namespace
