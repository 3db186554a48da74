// A module that declares its pins and settings once, and what the base class
// makes of them.
#include <gtest/gtest.h>

#include <limits>

#include "fundor/JPersistence.h"
#include "hostside/JModuleHostSide.h"
#include "tarnel/JModuleObj.h"
#include "testing/HostOnlyCalls.h"

namespace {

constexpr PinRow topRow{topFace, 1, 2, 0.25, 0.5};

// The first list given to declarePins holds the inputs and the second the outputs. A pin's number
// is its place in its list, so "name" is input 2. "gain" and "name" ask for topRow, while "level"
// and "out" leave the row out.
class DeclaredModule : public JAddObj {
public:
    DeclaredModule() {
        declarePins(
            {{"level", JIntegerData::id}, {"gain", JRealData::id, topRow}, {"name", JStringData::id, topRow}},
            {{"out", JRealData::id}});
        // The settings stand in the order the property sheet shows them. The list of names after
        // them is the order they are saved in, which puts title before count.
        declareSettings({JSetting::integer("count", &DeclaredModule::count, 3, 1, 10).label("how many"),
                         JSetting::real("factor", &DeclaredModule::factor, 0.5, 0, 1),
                         JSetting::text("title", &DeclaredModule::title, "none"),
                         JSetting::yesNo("on", &DeclaredModule::on, true),
                         JSetting::choice("mode", &DeclaredModule::mode, {"slow", "fast", "off"}, 1)},
                        {"title", "count", "factor", "on", "mode"});
        // The expected areas and points below are worked out from this size: the output's point
        // (100, 25) is the right edge at half the height.
        x = 0;
        y = 0;
        width = 100;
        height = 50;
    }
    const char* className() const override { return "DeclaredModule"; }
    JObject* clone() const override { return new DeclaredModule(*this); }

    // These initial values repeat the declared defaults, so a new module and its declaration
    // agree.
    int count = 3;
    double factor = 0.5;
    JString title = "none";
    bool on = true;
    int mode = 1;
};

// Lines that cannot be read fail the running test with the parser's message, but the test goes on
// with whatever dictionary it got.
JDictionary dictionaryOf(const std::string& lines) {
    JDictionary in;
    std::string error;
    EXPECT_TRUE(in.putLines(lines, "t", error)) << error;
    return in;
}

}  // namespace

TEST(DeclaredModule, theCountsTagsKindsAndFacesFollowFromThePins) {
    DeclaredModule module;
    EXPECT_EQ(module.inputCount, 3);
    EXPECT_EQ(module.outputCount, 1);
    EXPECT_EQ(module.inputTag(2), "name");
    // Input 3 lies past the last pin: it has an empty tag and, below, the integer kind, so asking
    // beyond the end is answered and not an error.
    EXPECT_EQ(module.inputTag(3), "");
    EXPECT_EQ(module.inputType(1), JRealData::id);
    EXPECT_EQ(module.inputType(3), JIntegerData::id);
    EXPECT_EQ(module.outputTag(0), "out");
    EXPECT_EQ(module.outputType(0), JRealData::id);
    // A pin without a row sits in the default one: inputs left, outputs right.
    EXPECT_EQ(module.inputFace(0), leftFace);
    EXPECT_EQ(module.inputFace(1), topFace);
    EXPECT_EQ(module.outputFace(0), rightFace);
    EXPECT_EQ(module.inputArea(0).x, -6);
    // Input 2 is the second pin of topRow. Its middle is at 62.5 on a width of 100, which is 0.25
    // + 0.5 * 0.75, and its 6 by 6 area lies just above the top edge.
    EXPECT_EQ(module.inputArea(2), JFRect(62.5 - 3, -6, 6, 6));
    JLinkObj link(&module, 0, nullptr, 0);
    EXPECT_EQ(module.outputPoint(0, link), JFPoint(100, 25));
    // A clone shares the declaration.
    std::unique_ptr<JObject> copy(module.clone());
    EXPECT_EQ(static_cast<JModuleObj&>(*copy).inputTag(1), "gain");
}

TEST(DeclaredModule, theSheetHoldsTheFrameworksPropertiesThenEachSettingWithItsRangeAndLabel) {
    DeclaredModule module;
    JArray properties = module.getProperties();
    // The qualified call passes by any override, so this is the number of the framework's own
    // properties. The settings are looked up from there on, whatever that number is.
    const int hostCount = module.JModuleObj::getProperties().size();
    ASSERT_EQ(properties.size(), hostCount + 5);
    auto& count = dynamic_cast<JIntegerProperty&>(properties[hostCount]);
    EXPECT_EQ(count.getName(), "count");
    EXPECT_EQ(count.getLabel(), "how many");
    EXPECT_EQ(count.value, 3);
    EXPECT_EQ(count.minimum, 1);
    EXPECT_EQ(count.maximum, 10);
    auto& factor = dynamic_cast<JRealProperty&>(properties[hostCount + 1]);
    EXPECT_EQ(factor.getLabel(), "factor");
    EXPECT_EQ(factor.value, 0.5);
    EXPECT_EQ(factor.maximum, 1.0);
    EXPECT_EQ(dynamic_cast<JStringProperty&>(properties[hostCount + 2]).value, "none");
    auto& on = dynamic_cast<JIntegerListProperty&>(properties[hostCount + 3]);
    // A yes/no setting appears as a list of two labels, with true as entry 1.
    EXPECT_EQ(on.value, 1);
    EXPECT_EQ(on.labels.size(), 2);
    auto& mode = dynamic_cast<JIntegerListProperty&>(properties[hostCount + 4]);
    EXPECT_EQ(mode.value, 1);
    EXPECT_EQ(dynamic_cast<JString&>(mode.labels[2]), "off");
}

TEST(DeclaredModule, settingsAreSavedInTheirSavedOrderAndReadBack) {
    DeclaredModule saved;
    saved.count = 7;
    saved.factor = 0.25;
    saved.title = "a \"b\"";
    saved.on = false;
    saved.mode = 2;
    JOutputStream out;
    saveContent(saved, out);
    // Text is written in quotes with its inner quotes escaped, a yes/no as 0 or 1, and a choice as
    // its place in the list, so "off" is 2.
    EXPECT_EQ(out.text(), "title \"a \\\"b\\\"\"\ncount 7\nfactor 0.25\non 0\nmode 2\n");

    JDictionary in;
    in.putAll(out);
    DeclaredModule loaded;
    loadContent(loaded, in);
    EXPECT_EQ(loaded.count, 7);
    EXPECT_EQ(loaded.factor, 0.25);
    EXPECT_EQ(loaded.title, "a \"b\"");
    EXPECT_FALSE(loaded.on);
    EXPECT_EQ(loaded.mode, 2);
}

TEST(DeclaredModule, aSavedValueOutOfRangeLoadsAsTheDefaultAndAMissingOrOtherKindKeepsTheValue) {
    // Three outcomes are told apart here. "count 10" is on the edge of the range and is taken,
    // "count 11" gives the default 3, and the text "5" for the integer count leaves the module's 9
    // alone.
    const struct {
        const char* saved;
        int count;
        double factor;
        int mode;
        std::string warning;  // of the first entry
    } cases[] = {
        {"count 10\nfactor 1\nmode 0", 10, 1.0, 0, ""},
        {"count 11\nfactor 3\nmode 3", 3, 0.5, 1, "count 11 is outside 1 to 10: it takes its default 3"},
        {"factor -0.5\ncount 0", 3, 0.5, 2, "factor -0.5 is outside 0.0 to 1.0: it takes its default 0.5"},
        {"mode -1", 9, 0.75, 1, "mode -1 is outside 0 to 2: it takes its default 1"},
        {"factor 1\ncount \"5\"", 9, 1.0, 2, ""},
        {"factor inf", 9, 0.5, 2, "factor inf is outside 0.0 to 1.0: it takes its default 0.5"},
        {"factor nan", 9, 0.5, 2, "factor nan is not a number from 0.0 to 1.0: it takes its default 0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        DeclaredModule module;
        // None of these is a declared default, so a value that was kept cannot be mistaken for one
        // that fell back to its default.
        module.count = 9;
        module.factor = 0.75;
        module.mode = 2;
        JDictionary in = dictionaryOf(c.saved);
        loadContent(module, in);
        EXPECT_EQ(module.count, c.count);
        EXPECT_EQ(module.factor, c.factor);
        EXPECT_EQ(module.mode, c.mode);
        // The keys keep the order of the lines: in the third case this is factor, although count
        // comes first in the declaration. In the case with count "5" it is factor too, so the
        // warning looked at there is that of the valid 1.
        const std::string& first = in.keys().front();
        for (const JSetting& setting : module.declaredSettings()) {
            if (setting.name() == first) {
                EXPECT_EQ(setting.savedValueWarning(*in.get(first)), c.warning);
            }
        }
    }
}

TEST(DeclaredModule, anEditedSettingIsTakenAndRepaintedAndOneOfAnotherKindIsRefusedWithAReason) {
    DeclaredModule module;
    // Counted from here, so that repaints from before the edits do not matter.
    const int repaints = hostSide(module).repaintCount();
    JRealProperty factor("factor", 0.125, 0, 1);
    EXPECT_TRUE(module.updateProperty(factor));
    EXPECT_EQ(module.factor, 0.125);
    JIntegerListProperty on("on", 0, JArray(JIntegerListProperty::booleanTag));
    EXPECT_TRUE(module.updateProperty(on));
    EXPECT_FALSE(module.on);
    // Each of the two accepted edits asked for one repaint; the refused ones below must add none.
    EXPECT_EQ(hostSide(module).repaintCount(), repaints + 2);

    JStringProperty wrongKind("count", "5");
    EXPECT_FALSE(module.updateProperty(wrongKind));
    EXPECT_EQ(wrongKind.refusal, "count is a setting of another kind");
    JIntegerProperty unknown("colour", 1, 0, 1);
    EXPECT_FALSE(module.updateProperty(unknown));
    EXPECT_EQ(module.count, 3);
    EXPECT_EQ(hostSide(module).repaintCount(), repaints + 2);
}

TEST(DeclaredModule, aDeclaredDefaultThatIsNoNumberIsCalledSoAndAnyRealTakesIt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(JSetting::real("factor", &DeclaredModule::factor, nan, 0, 1).declarationFault(),
              "declares the setting 'factor' with the default nan, no number from 0.0 to 1.0: give a default "
              "within the range");
    // A range from lowest() to max() stands for any real, so nan is a valid default there. min()
    // would not do as the lower end, since for a double it is the smallest positive normal number.
    EXPECT_EQ(JSetting::real("factor", &DeclaredModule::factor, nan, std::numeric_limits<double>::lowest(),
                             std::numeric_limits<double>::max())
                  .declarationFault(),
              "");
}
