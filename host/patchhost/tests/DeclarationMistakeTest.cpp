// What a plug-in's author gets wrong in what a class declares is caught as
// the class registers, with one line that names the library, the class and
// the mend; a broadcast of an output the module does not have is caught as
// the patch runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "testing/TempFolder.h"

namespace {

std::string mistakenPlugin(const std::string& mistake) {
    return std::string(MISTAKEN_PLUGINS) + "/mistaken_" + mistake + ".so";
}

// Counts matches that do not overlap, since the search goes on behind the match just found: "aa"
// is in "aaaa" twice. The part must hold at least one character, because its length is what moves
// the search forward.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Each library holds one mistake. The host must refuse it while loading, so the patch needs no
// module of the class, and a bare load line is enough.
TEST(DeclarationMistakes, eachIsRefusedAsTheClassRegistersWithTheLibraryTheClassAndTheMend) {
    // The expected line holds just what differs between the cases; the file, the line number and
    // the library's name are put in front of it below.
    const struct {
        const char* mistake;
        std::string line;  // after "mistaken_MISTAKE.so: the class "
    } cases[] = {
        {"twice_tagged", "'Mistaken' declares the input tag 'in' twice: give each input a tag of its own"},
        {"unknown_kind",
         "'Mistaken' declares the input 'in' of kind 7, which is no kind of value: use JIntegerData::id, "
         "JRealData::id or JStringData::id"},
        {"twice_declared", "'Mistaken' declares the setting 'step' twice: declare each setting once"},
        {"default_outside",
         "'Mistaken' declares the setting 'step' with the default 7, outside 0 to 5: give a default within "
         "the range"},
        {"bounds_reversed",
         "'Mistaken' declares the setting 'factor' from 1.0 to 0.0: give the minimum first"},
        {"list_without_labels",
         "'Mistaken' declares the list setting 'format' without labels: give it one label at least"},
        {"misnamed",
         "'Mistaken' gives 'Beta' as its className(): make className() return \"Mistaken\", the name "
         "REGISTER_MODULE gives it"},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mistake);
        const std::string plugin = mistakenPlugin(c.mistake);
        // The same file is written anew for each case, which works because the host of the case
        // before has exited by then. The load is its first line, hence the ":1:" in the expected
        // error.
        std::string patch = folder.write("p.patch", "load " + plugin + "\n");
        auto host = startPatchHost({"classes", patch});
        EXPECT_EQ(exitCode(host->waitForExit(patienceTimeout)), 1);
        EXPECT_NE(host->errors().find(patch + ":1: cannot load plug-in '" + plugin + "': mistaken_" +
                                      c.mistake + ".so: the class " + c.line + "\n"),
                  std::string::npos)
            << host->errors();
        // A refused class must not be listed either. Both names are looked for, since in the case
        // "misnamed" the class is registered as Mistaken but calls itself Beta.
        EXPECT_EQ(host->output().find("Mistaken:"), std::string::npos) << host->output();
        EXPECT_EQ(host->output().find("Beta:"), std::string::npos) << host->output();
    }
}

// A name already taken is milder than the mistakes above: the later class is ignored with a
// warning, and the host still exits cleanly where those cases exit with 1.
TEST(DeclarationMistakes, aClassThatAnotherLibraryOrTheHostHoldsAlreadyNamesWhoHoldsIt) {
    TempFolder folder;
    // A copy under another file name gives two libraries that both hold the class Smoother, and
    // lets the warning show which of them came first.
    std::filesystem::copy_file(SMOOTHER_PLUGIN, folder.path("fake.so"));
    const struct {
        std::string loads;
        std::string warning;  // after "FILE:"
    } cases[] = {
        {"load " + folder.path("fake.so") + "\nload " SMOOTHER_PLUGIN "\n",
         "2: smoother.so: the class 'Smoother' is already registered; this one is ignored (fake.so holds it: "
         "give one of the two classes another name)\n"},
        {"load " + mistakenPlugin("host_class_name") + "\n",
         "1: mistaken_host_class_name.so: the class 'Print' is already registered; this one is ignored (the "
         "host holds it: give the class another name)\n"},
    };
    for (const auto& c : cases) {
        std::string patch = folder.write("p.patch", c.loads);
        auto host = startPatchHost({"classes", patch});
        EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
        EXPECT_NE(host->errors().find(patch + ":" + c.warning), std::string::npos) << host->errors();
    }
}

// Three values reach m.in: the 1 that the Integer sends through the link at the start, then 2 and
// 3 from the console. The report is still expected once.
TEST(DeclarationMistakes, aBroadcastOfAnOutputTheModuleDoesNotHaveIsNamedOnceAndReachesNoWatcher) {
    TempFolder folder;
    std::string patch = folder.write("p.patch", "load " + mistakenPlugin("stray_broadcast") +
                                                    "\nmodule on Integer\n  value 1\nmodule m Mistaken\n"
                                                    "link on.out m.in\n");
    auto host = startPatchHost({"run", patch, "--console", "--watch", "m"});
    // The get comes last as a marker: once its answer is printed, the console has worked through
    // both sends.
    host->writeInput("send m.in 2\nsend m.in 3\nget on.out\n");
    ASSERT_TRUE(host->waitForLine("on.out 1", patienceTimeout)) << host->output() << host->errors();
    host->writeInput("quit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    const std::string line =
        "m (Mistaken) broadcast output 5, which it does not have (its output is 0): the value is dropped\n";
    // The count must be exactly one: a plain search would also pass if the host repeated the line
    // for each value.
    EXPECT_EQ(occurrences(host->errors(), line), 1u) << host->errors();
    // An output the module lacks has no tag, so a watch that let the value through would have to
    // name it by its number, as m.5.
    EXPECT_EQ(host->output().find("m.5"), std::string::npos) << host->output();
}

}  // namespace
