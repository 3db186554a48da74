// A plug-in's declared setting, as the patch file, the console and the
// canvas's sheet meet it.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "testing/TempFolder.h"

namespace {

const std::string smootherPatch = "load " SMOOTHER_PLUGIN
                                  "\n"
                                  "module sm Smoother\n"
                                  "  factor 3\n";

// A value out of range does not stop the patch: the host warns, carries on with the default and
// exits cleanly.
TEST(DeclaredSetting, aSavedValueOutOfRangeIsNamedWithItsLineAndLoadsAsTheDefault) {
    TempFolder folder;
    std::string patch = folder.write("smoother.patch", smootherPatch);
    // A save keeps the line as it was written; the canonical form writes
    // what the module took.
    for (const std::string command : {"save", "format"}) {
        // Both commands write to the same file, so it has to be read after the exit of its own run
        // and before the next one starts.
        auto host = startPatchHost({command, patch, "-o", folder.path("saved.patch")});
        EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
        EXPECT_NE(host->errors().find(
                      patch + ":3: Smoother factor 3 is outside 0.0 to 1.0: it takes its default 0.5"),
                  std::string::npos)
            << command << ": " << host->errors();
        // After a save the file still says 3, though the module ran with 0.5, so the user's line
        // is not lost. Format writes the 0.5.
        std::string expected = command == "save" ? "  factor 3\n" : "  factor 0.5\n";
        EXPECT_NE(folder.read("saved.patch").find(expected), std::string::npos)
            << command << ": " << folder.read("saved.patch");
    }
}

// The rules differ from setting to setting: an interval or a count out of range falls back to its
// default, while a yes/no setting takes a number such as 2 as yes and does not fall back.
TEST(DeclaredSetting, theXServersSavedSettingsAreWarnedOfAsItsLoadRulesTakeThem) {
    // The cases sit at the edges: 30001 is one above the interval's maximum and 0 one below the
    // least number of output values. The entries without a warning must pass in silence, among
    // them a yes/no setting given as a word.
    const struct {
        const char* entry;
        std::string warning;  // empty: none
    } cases[] = {
        {"htmlRefreshInterval 30001",
         "XServer htmlRefreshInterval 30001 is outside 0 to 30000: it takes its default 0"},
        {"numberOutputValues 0", "XServer numberOutputValues 0 is below 1: it takes its default 1"},
        {"numberOutputValues 250", ""},
        {"port 8080", ""},
        // Read as non-zero, as it always was, but only 0 and 1 are written.
        {"debug 2", "XServer debug 2 is not 0 or 1: it loads as yes"},
        {"synchOutputsWithInputs no", ""},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        std::string patch =
            folder.write("x.patch", std::string("load xserver\nmodule srv XServer\n  ") + c.entry + "\n");
        auto host = startPatchHost({"save", patch, "-o", folder.path("saved.patch")});
        EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
        // Where no warning is due the whole error output must be empty, so a warning about any
        // other setting would fail the case too.
        if (c.warning.empty())
            EXPECT_EQ(host->errors(), "") << c.entry;
        else
            EXPECT_NE(host->errors().find(patch + ":3: " + c.warning), std::string::npos) << host->errors();
    }
}

// The module starts with 0.5, because the patch's factor 3 is out of range. Three changes are then
// refused for different reasons before one is taken.
TEST(DeclaredSetting, theConsoleShowsTheRangeRefusesAValueBeyondItWithTheReasonAndTakesOneWithin) {
    TempFolder folder;
    std::string patch =
        folder.write("smoother.patch", smootherPatch + "module p Print\nlink sm.out p.real\n");
    auto host = startPatchHost({"run", patch, "--console"});
    host->writeInput(
        "props sm\nprop sm factor 1.5\nprop sm factor 0\nprop sm factr 0.3\nprop sm factor 0.25\nsend sm.in "
        "4\n");
    EXPECT_TRUE(host->waitForLine("factor 0.5  # smoothing factor: 0.0 to 1.0", patienceTimeout))
        << host->output();
    // 4 times the new factor 0.25 gives 1.0, whereas the starting 0.5 would give 2.0, so this line
    // shows that the last change took effect before the send.
    EXPECT_TRUE(host->waitForLine("p.real 1.0", patienceTimeout)) << host->output() << host->errors();
    host->writeInput("quit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    // 1.5 is refused by the declared range alone, and the message gives that range.
    EXPECT_NE(host->errors().find("console:2: factor takes a real from 0.0 to 1.0, not '1.5'"),
              std::string::npos)
        << host->errors();
    // 0 lies within the declared range, so it passes that check and is refused by the module
    // itself, whose own reason is handed on in the message.
    EXPECT_NE(host->errors().find("console:3: sm did not take factor: a factor of 0 never moves"),
              std::string::npos)
        << host->errors();
    // A misspelt name is answered with the nearest property, but the value is not applied to it.
    EXPECT_NE(host->errors().find("console:4: module 'sm' has no property 'factr' (did you mean 'factor'?)"),
              std::string::npos)
        << host->errors();
}

// Each entry is loaded twice: format shows the value the module took, and save shows that the line
// in the file is left as the user wrote it.
TEST(DeclaredSetting, aChoiceIsReadByItsLabelOrItsNumberAndOneOutsideTheListWarnsAndTakesTheDefault) {
    // Labels count from 0 in the order declared, so hex is 1 and binary 2, with or without quotes.
    // Case matters: "Hex" matches no label and falls back to 0. For a yes/no setting a number
    // other than 0 or 1 loads as yes with a warning, but an unknown word such as maybe takes the
    // default.
    const struct {
        const char* entry;
        const char* formatted;  // the entry as the module took it
        std::string warning;    // empty: none
    } cases[] = {
        {"format hex", "format 1", ""},
        {"format \"binary\"", "format 2", ""},
        {"format 1", "format 1", ""},
        {"format octal", "format 0",
         "Counter format octal is none of 0 decimal, 1 hex, 2 binary: it takes its default 0"},
        {"format \"Hex\"", "format 0",
         "Counter format \"Hex\" is none of 0 decimal, 1 hex, 2 binary: it takes its default 0"},
        {"format 3", "format 0", "Counter format 3 is outside 0 to 2: it takes its default 0"},
        {"skipZero yes", "skipZero 1", ""},
        {"skipZero \"no\"", "skipZero 0", ""},
        {"skipZero 1", "skipZero 1", ""},
        {"skipZero 2", "skipZero 1", "Counter skipZero 2 is not 0 or 1: it loads as yes"},
        {"skipZero -1", "skipZero 1", "Counter skipZero -1 is not 0 or 1: it loads as yes"},
        {"skipZero maybe", "skipZero 0",
         "Counter skipZero maybe is none of 0 no, 1 yes: it takes its default 0"},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // The text is kept so that the saved file can be compared with it in full. The entry under
        // test is its third line, which the warnings name.
        const std::string text =
            std::string("load " COUNTER_PLUGIN "\nmodule c Counter\n  ") + c.entry + "\n";
        std::string patch = folder.write("c.patch", text);
        auto host = startPatchHost({"format", patch});
        EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
        // The line break and indent before and the line break after make this match a whole line,
        // so "format 1" cannot be found inside a longer value.
        EXPECT_NE(host->output().find(std::string("\n  ") + c.formatted + "\n"), std::string::npos)
            << host->output();
        if (c.warning.empty())
            EXPECT_EQ(host->errors(), "");
        else
            EXPECT_NE(host->errors().find(patch + ":3: " + c.warning + "\n"), std::string::npos)
                << host->errors();
        // A save writes the line as it was given.
        auto save = startPatchHost({"save", patch, "-o", folder.path("saved.patch")});
        EXPECT_TRUE(exitedCleanly(save->waitForExit(patienceTimeout))) << save->errors();
        // This holds for the entries that drew a warning too: "format octal" is saved as it
        // stands, not as the 0 that was used in its place.
        EXPECT_EQ(folder.read("saved.patch"), text);
    }
}

// Only a list or yes/no setting can make sense of a bare word. For an integer such as step it is a
// syntax error that refuses the whole patch with exit code 1, not a warning with a default.
TEST(DeclaredSetting, aBareWordForASettingThatIsNoChoiceRefusesThePatch) {
    TempFolder folder;
    std::string patch = folder.write("c.patch", "load " COUNTER_PLUGIN "\nmodule c Counter\n  step many\n");
    auto host = startPatchHost({"run", patch});
    EXPECT_EQ(exitCode(host->waitForExit(patienceTimeout)), 1);
    EXPECT_NE(host->errors().find(patch + ":3: bad value 'many' (a number, or a text in double quotes)"),
              std::string::npos)
        << host->errors();
}

// The patch serves two runs: classes lists what its libraries and the host declare, and run then
// shows that a new Counter really starts with those values.
TEST(DeclaredSetting, classesAndPropsShowTheDeclaredDefaultsWithLabelKindRangeAndChoices) {
    TempFolder folder;
    std::string patch = folder.write("c.patch", "load " COUNTER_PLUGIN "\nload " SMOOTHER_PLUGIN
                                                "\nmodule c Counter\nmodule n Integer\n  value 0\n"
                                                "module p Print\nlink n.out c.in\nlink c.out p.string\n");
    auto classes = startPatchHost({"classes", patch});
    EXPECT_TRUE(exitedCleanly(classes->waitForExit(patienceTimeout))) << classes->errors();
    // Counter's own fields start as 0, true and binary, so the 7, 0 and 0 expected here can come
    // from nowhere but its declaration. A setting without a label starts its note with the kind,
    // and one without a range ends there.
    for (const char* line : {
             "  setting step 7  # count step: an integer from 1 to 100\n",
             "  setting skipZero 0  # skip zero: yes or no (0 no, 1 yes)\n",
             "  setting format 0  # one of 0 decimal, 1 hex, 2 binary\n",
             "  setting factor 0.5  # smoothing factor: a real from 0.0 to 1.0\n",
             "  setting value 0  # an integer\n",
             "  setting value \"\"  # a text\n",
         })
        EXPECT_NE(classes->output().find(line), std::string::npos) << line << classes->output();

    // The declaration's step of 7, not the field's 0, is what a new Counter counts by.
    auto host = startPatchHost({"run", patch, "--console"});
    // At the start n sends 0 to c. With skipZero declared false the 0 still counts, so the count
    // goes from 0 to 7 and leaves as decimal text. Had the constructor's field values stood,
    // skipZero would have been true and nothing would have been printed.
    EXPECT_TRUE(host->waitForLine("p.string \"7\"", patienceTimeout)) << host->output() << host->errors();
    // The settings are listed before and after the changes, so both the old and the new lines for
    // format and skipZero must appear. The choice is given by its label and listed by its number.
    host->writeInput("props c\nprop c format binary\nprop c skipZero yes\nprops c\n");
    for (const char* line :
         {"step 7  # count step: 1 to 100", "skipZero 0  # skip zero: 0 no, 1 yes",
          "format 0  # 0 decimal, 1 hex, 2 binary", "format 2  # 0 decimal, 1 hex, 2 binary",
          "skipZero 1  # skip zero: 0 no, 1 yes"})
        EXPECT_TRUE(host->waitForLine(line, patienceTimeout)) << line << "\n" << host->output();
    host->writeInput("quit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    // The patch and the changes are all valid, so the run must not warn of anything.
    EXPECT_EQ(host->errors(), "");
}

// A nan fails a range in a way of its own, being neither below nor above it, and has its own
// wording. A Real's value has no range, so nan and the infinities stay as they are.
TEST(DeclaredSetting, aNanWithinARangeWarnsOnceAsNoNumberAndAnyRealKeepsItAndTheInfinities) {
    TempFolder folder;
    std::string patch = folder.write("numbers.patch", "load " SMOOTHER_PLUGIN
                                                      "\n"
                                                      "module sm Smoother\n"
                                                      "  factor nan\n"
                                                      "module a Real\n"
                                                      "  value inf\n"
                                                      "module b Real\n"
                                                      "  value -inf\n"
                                                      "module c Real\n"
                                                      "  value nan\n"
                                                      "module d Real\n"
                                                      "  value 1e400\n"
                                                      "module e Integer\n"
                                                      "  value +5\n");
    const std::string warning =
        patch + ":3: Smoother factor nan is not a number from 0.0 to 1.0: it takes its default 0.5\n";
    auto run = startPatchHost({"run", patch, "--console"});
    run->writeInput("get a.out\nget b.out\nget c.out\nget d.out\nget e.out\nquit\n");
    EXPECT_TRUE(exitedCleanly(run->waitForExit(patienceTimeout))) << run->errors();
    // Comparing the whole error output shows two things at once: the warning comes a single time,
    // and the values of the Real modules and the Integer draw none.
    EXPECT_EQ(run->errors(), warning);
    // 1e400 is too large for a double and is read as inf, without a warning. The plus sign of +5
    // is accepted and dropped.
    for (const char* line : {"a.out inf", "b.out -inf", "c.out nan", "d.out inf", "e.out 5"})
        EXPECT_TRUE(run->waitForLine(line, patienceTimeout)) << line << "\n" << run->output();

    auto format = startPatchHost({"format", patch});
    EXPECT_TRUE(exitedCleanly(format->waitForExit(patienceTimeout))) << format->errors();
    EXPECT_EQ(format->errors(), warning);
    // Modules a and d both end up with inf, so their entries include the module line to tell them
    // apart. The position and size 0 0 80 40 are filled in by format, as the patch gave none.
    for (const char* entry : {"  factor 0.5\n", "module a Real 0 0 80 40\n  value inf\n", "  value -inf\n",
                              "  value nan\n", "module d Real 0 0 80 40\n  value inf\n", "  value 5\n"})
        EXPECT_NE(format->output().find(entry), std::string::npos) << entry << "\n" << format->output();
}

// Hexadecimal is not read as a number, so 0x10 is treated like any other bare word and neither 16
// nor the 0 in front of the x is taken.
TEST(DeclaredSetting, aHexadecimalNumberRefusesThePatchAsAnyWordThatIsNoNumber) {
    TempFolder folder;
    std::string patch = folder.write("hex.patch", "module r Real\n  value 0x10\n");
    auto host = startPatchHost({"format", patch});
    EXPECT_EQ(exitCode(host->waitForExit(patienceTimeout)), 1);
    EXPECT_NE(host->errors().find(patch + ":2: bad value '0x10' (a number, or a text in double quotes)"),
              std::string::npos)
        << host->errors();
}

}  // namespace
