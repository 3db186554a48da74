// Settings given to a module in one call, as a plug-in's test gives them
// (setSettings), taken as the property sheet takes them.
#include <gtest/gtest.h>

#include "tarnel/JHostModules.h"
#include "tarnel/JModuleObj.h"
#include "tarnel/JModuleSettings.h"
#include "tarnel/JValue.h"

namespace {

// Has one setting of each kind, so that every way of reading a word is tried, and refuses one
// title by itself to show that a module's own reason gets through.
class Counter : public JAddObj {
public:
    Counter() {
        declareSettings({JSetting::integer("step", &Counter::step, 1, 1, 10),
                         JSetting::real("factor", &Counter::factor, 0.5, 0, 1),
                         JSetting::text("title", &Counter::title),
                         JSetting::yesNo("skipZero", &Counter::skipZero, false),
                         JSetting::choice("format", &Counter::format, {"decimal", "hex", "binary"}, 0)});
    }
    const char* className() const override { return "Counter"; }
    JObject* clone() const override { return new Counter(*this); }
    bool updateProperty(JProperty& property) override {
        // The name is tested first, so the cast is made for the title alone, whose property holds
        // a string.
        if (property.getName() == "title" && static_cast<JStringProperty&>(property).value == "taboo") {
            property.refusal = "not that title";
            return false;
        }
        // Everything else goes to the base class, which puts the value into the declared member.
        return JAddObj::updateProperty(property);
    }

    int step = 1;
    double factor = 0.5;
    JString title;
    bool skipZero = false;
    int format = 0;
};

TEST(ModuleSettings, eachSettingIsTakenByItsNameAsAPatchFileWritesItsValue) {
    Counter counter;
    std::string error;
    ASSERT_TRUE(setSettings(
        counter,
        {{"step", "4"}, {"factor", "0.25"}, {"title", "two words"}, {"skipZero", "yes"}, {"format", "hex"}},
        error))
        << error;
    EXPECT_EQ(counter.step, 4);
    EXPECT_EQ(counter.factor, 0.25);
    EXPECT_EQ(counter.title, "two words");
    EXPECT_TRUE(counter.skipZero);
    // A choice is stored as its place in the list: decimal is 0, hex 1 and binary 2.
    EXPECT_EQ(counter.format, 1);
    // A choice and yes/no by number too.
    ASSERT_TRUE(setSettings(counter, {{"format", "2"}, {"skipZero", "0"}}, error)) << error;
    EXPECT_EQ(counter.format, 2);
    EXPECT_FALSE(counter.skipZero);
}

TEST(ModuleSettings, aValueTheSheetWouldRefuseIsRefusedWithTheSheetsReasonAndStopsTheRest) {
    // The reason names what would have been taken: the range for a number, the labels for a choice
    // or a yes/no. The name "formt" is misspelt on purpose, to be an unknown setting.
    const struct {
        std::string name, value, reason;
    } cases[] = {
        {"step", "11", "step takes an integer from 1 to 10, not '11'"},
        {"step", "two", "step takes an integer from 1 to 10, not 'two'"},
        {"factor", "1.5", "factor takes a real from 0.0 to 1.0, not '1.5'"},
        {"factor", "nan", "factor takes a real from 0.0 to 1.0, not 'nan'"},
        {"format", "octal", "format takes one of decimal, hex, binary or its number, not 'octal'"},
        {"format", "3", "format takes one of decimal, hex, binary or its number, not '3'"},
        {"skipZero", "2", "skipZero takes one of no, yes or its number, not '2'"},
        {"formt", "hex", "Counter has no setting 'formt'"},
        {"title", "taboo", "Counter did not take title 'taboo': not that title"},
    };
    for (const auto& c : cases) {
        // A new module for each case, so that step is sure to start from 1.
        Counter counter;
        std::string error;
        // The second setting is valid by itself. Were it still taken after the refusal, step would
        // be 7 and not 1.
        EXPECT_FALSE(setSettings(counter, {{c.name, c.value}, {"step", "7"}}, error))
            << c.name << " " << c.value;
        EXPECT_EQ(error, c.reason);
        EXPECT_EQ(counter.step, 1) << "what follows a refused setting is not taken";
    }
}

TEST(ModuleSettings, aNumberIsReadInDecimalWithItsSignAndAnyRealTakesTheInfinitiesAndNan) {
    // A null marks a word that must be refused. "+2.5" is a real but no integer, and "1e400", too
    // large for a double, becomes inf, which a Real without a range takes. Hexadecimal, a double
    // sign and a leading space are refused by both.
    const struct {
        const char* word;
        const char* integer;  // the Integer's value, or null when refused
        const char* real;     // the Real's value, or null when refused
    } cases[] = {
        {"+5", "5", "5.0"},        {"-5", "-5", "-5.0"},       {"+2.5", nullptr, "2.5"},
        {"inf", nullptr, "inf"},   {"-inf", nullptr, "-inf"},  {"nan", nullptr, "nan"},
        {"1e400", nullptr, "inf"}, {"0x10", nullptr, nullptr}, {"+-5", nullptr, nullptr},
        {" 5", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        JIntegerSourceObj integer;
        JRealSourceObj real;
        std::string error;
        EXPECT_EQ(setSettings(integer, {{"value", c.word}}, error), c.integer != nullptr)
            << c.word << ": " << error;
        // A refused word has no expected text to compare with.
        if (c.integer) {
            EXPECT_EQ(formatJValue(integer.value()), c.integer) << c.word;
        }
        EXPECT_EQ(setSettings(real, {{"value", c.word}}, error), c.real != nullptr)
            << c.word << ": " << error;
        if (c.real) {
            // Compared as text, because a nan is equal to nothing, not even to itself.
            EXPECT_EQ(formatJValue(real.value()), c.real) << c.word;
        }
    }
    // Within a range, +5 is 5 and an infinity is outside.
    Counter counter;
    std::string error;
    EXPECT_TRUE(setSettings(counter, {{"step", "+5"}}, error)) << error;
    EXPECT_EQ(counter.step, 5);
    // The same word that the Real source took is refused here, since factor ends at 1.
    EXPECT_FALSE(setSettings(counter, {{"factor", "inf"}}, error));
    EXPECT_EQ(error, "factor takes a real from 0.0 to 1.0, not 'inf'");
}

}  // namespace
