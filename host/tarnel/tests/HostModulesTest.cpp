/*
 * Checks the host's own modules by class name in a patch: the sources Integer, Real and Text, and
 * Print. Settings are loaded into the sources as a patch file would give them, the patch is
 * started, and recorders show what was sent. The other tests cover how pins are looked up and
 * which links and classes are refused.
 */
#include <gtest/gtest.h>

#include "fundor/JPersistence.h"
#include "tarnel/JHostModules.h"
#include "tarnel/JPatch.h"
#include "tarnel/JRecorder.h"
#include "testing/HostOnlyCalls.h"

namespace {

// Here the patch makes the module itself from the class name, and keeps it.
JModuleObj& addModule(JPatch& patch, const std::string& name, const std::string& className) {
    std::string error;
    JModuleObj* module = patch.add(name, className, error);
    EXPECT_NE(module, nullptr) << error;
    return *module;
}

}  // namespace

TEST(HostModulesTest, sourcesSendTheirSavedValueOnceWhenThePatchStarts) {
    JPatch patch;
    JModuleObj& number = addModule(patch, "number", "Integer");
    JModuleObj& ratio = addModule(patch, "ratio", "Real");
    JModuleObj& text = addModule(patch, "text", "Text");
    JDictionary saved;
    std::string error;
    ASSERT_TRUE(saved.putLines("value 42", "t", error));
    loadContent(number, saved);
    // The same dictionary serves all three sources: a new "value" line replaces the one before it.
    ASSERT_TRUE(saved.putLines("value 2.5", "t", error));
    loadContent(ratio, saved);
    ASSERT_TRUE(saved.putLines("value \"a \\\"b\\\"\"", "t", error));
    loadContent(text, saved);

    // The recorders must be in place before start(), since each source sends its value just once,
    // at that moment.
    JRecorder numbers(number), ratios(ratio), texts(text);
    patch.start();
    EXPECT_EQ(numbers.broadcasts(), (std::vector<JRecorder::Broadcast>{{0, JValue(42)}}));
    EXPECT_EQ(ratios.broadcasts(), (std::vector<JRecorder::Broadcast>{{0, JValue(2.5)}}));
    EXPECT_EQ(texts.broadcasts(), (std::vector<JRecorder::Broadcast>{{0, JValue(std::string("a \"b\""))}}));

    JOutputStream out;
    saveContent(text, out);
    EXPECT_EQ(out.text(), "value \"a \\\"b\\\"\"\n");
}

TEST(HostModulesTest, pinsAreFoundByTagOrNumberAndLinksJoinOnlyPinsOfOneKind) {
    JPatch patch;
    JModuleObj& text = addModule(patch, "text", "Text");
    JModuleObj& print = addModule(patch, "print", "Print");
    EXPECT_EQ(JPatch::findInput(print, "string"), 2);
    EXPECT_EQ(JPatch::findInput(print, "1"), 1);
    // Print's inputs are 0 to 2, so the number 3 finds no pin and gives -1.
    EXPECT_EQ(JPatch::findInput(print, "3"), -1);
    EXPECT_EQ(JPatch::findOutput(text, "out"), 0);
    EXPECT_EQ(JPatch::findOutput(text, "text"), -1);
    std::string error;
    EXPECT_FALSE(patch.link(text, 0, print, 0, error));
    EXPECT_EQ(error, "cannot link string output to integer input (text.out -> print.int)");
    EXPECT_TRUE(patch.link(text, 0, print, 2, error)) << error;
    EXPECT_TRUE(patch.link(text, 0, print, 2, error)) << "a Print input takes any number of links";
}

TEST(HostModulesTest, anUnknownClassIsRefused) {
    JPatch patch;
    std::string error;
    EXPECT_EQ(patch.add("x", "NoSuchClass", error), nullptr);
    EXPECT_EQ(error, "unknown class 'NoSuchClass'");
}
