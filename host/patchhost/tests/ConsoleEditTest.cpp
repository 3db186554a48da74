// The console's edits: unlink, remove and move.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "testing/TempFolder.h"

namespace {

// Two links end at the same Print, from different sources, so one can be cut by unlink while the
// other goes with its source module.
const char* const editedPatch =
    "module n Integer 20 20 80 40\n"
    "  value 5\n"
    "module t Text\n"
    "module p Print 200 20 80 60\n"
    "link n.out p.int\n"
    "link t.out p.string\n";

TEST(PatchHostConsole, unlinkRemoveAndMoveChangeTheRunningPatch) {
    TempFolder folder;
    std::string patch = folder.write("edited.patch", editedPatch);
    auto host = startPatchHost({"run", patch, "--console"});
    std::string saved = folder.path("saved.patch");
    // The host runs the lines in the order written, so save has to follow the edits and come
    // before quit for the file to show their result.
    host->writeInput("unlink n.out p.int\nremove t\nmove p 300 40.5\nsave " + saved + "\nquit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    EXPECT_EQ(host->errors(), "");
    // The whole file is compared, so leftovers would show. The link from t was not unlinked by
    // name: removing t took it away. The move replaced 200 20 with 300 40.5 and kept the size 80
    // 60.
    EXPECT_EQ(folder.read("saved.patch"),
              "module n Integer 20 20 80 40\n"
              "  value 5\n"
              "module p Print 300 40.5 80 60\n");
}

TEST(PatchHostConsole, aWrongEditIsReportedAndChangesNothing) {
    TempFolder folder;
    std::string patch = folder.write("edited.patch", editedPatch);
    auto host = startPatchHost({"run", patch, "--console"});
    struct Case {
        const char* statement;
        const char* message;
    };
    // The number after "console:" counts the lines typed, so a case's place in the table is part
    // of its expected message: "remove nobody" is fourth and is reported as console:4. A case put
    // in the middle shifts the numbers of those after it.
    const Case cases[] = {
        {"unlink t.out p.int", "console:1: no link from t.out to p.int"},
        {"unlink n.out", "console:2: unlink takes FROM.OUTPUT TO.INPUT"},
        {"unlink n.nothing p.int", "console:3: module 'n' has no output 'nothing'; its outputs are out"},
        {"remove nobody", "console:4: no module named 'nobody'"},
        {"remove", "console:5: remove takes MODULE"},
        {"move p 1 far", "console:6: move takes MODULE X Y"},
        {"move p 1e9 0", "console:7: x takes a number from -1000000 to 1000000"},
        {"move nobody 1 2", "console:8: no module named 'nobody'"},
    };
    for (const Case& c : cases) host->writeInput(std::string(c.statement) + "\n");
    std::string saved = folder.path("saved.patch");
    host->writeInput("save " + saved + "\nquit\n");
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    // The newline added to the message pins its end, so extra words after it fail the test.
    for (const Case& c : cases)
        EXPECT_NE(host->errors().find(std::string(c.message) + "\n"), std::string::npos)
            << c.statement << "\n"
            << host->errors();
    std::string text = folder.read("saved.patch");
    for (const char* line :
         {"module t Text", "module p Print 200 20 80 60\n", "link n.out p.int\n", "link t.out p.string\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " missing in\n" << text;
}

}  // namespace
