// "make a subpatch from the selection" through the canvas's API: the new
// patch file beside the patch, the instance in the selection's place with
// the values flowing through it, one undo for the whole, and the names and
// files it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CanvasSupport.h"

using json = nlohmann::json;

namespace {

// A Doubler between an Integer and a Print: selected, it gets an Inlet and an Outlet.
const char* const chainPatch =
    "load doubler\n"
    "module n Integer 40 40 80 40\n  value 5\n"
    "module d Doubler 200 40 100 50\n"
    "module p Print 400 40 90 60\n"
    "link n.out d.in\n"
    "link d.out p.int\n";

// The whole file expected when d alone is selected. Each link that crossed the selection's edge
// ends at a pin module, of the kind integer as both links carry integers. The Doubler keeps its
// name and size but moves from 200 40 to 10 80, between the pins.
const char* const twiceFile =
    "module in1 Inlet 10 10 80 30\n  kind integer\n"
    "module d Doubler 10 80 100 50\n"
    "module out1 Outlet 10 170 80 30\n  kind integer\n"
    "link in1.out d.in\n"
    "link d.out out1.in\n";

// A file that cannot be opened reads as empty text, so a missing file fails the comparison instead
// of throwing.
std::string textOf(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The order of a directory_iterator is unspecified; sorted, two listings can be compared.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test a fresh host on chainPatch. A constructor cannot use ASSERT, so the tests
// themselves first assert that the host started.
class SubpatchFromSelection : public testing::Test {
protected:
    SubpatchFromSelection() : host_(chainPatch) {}

    // New subpatch files are expected here, beside the host's patch file.
    std::string folder() const { return std::filesystem::path(host_.patchFile()).parent_path().string(); }

    CanvasHost host_;
};

TEST_F(SubpatchFromSelection, writesTheFileAndPutsAnInstanceLinkedAsBeforeThatOneUndoTakesBack) {
    ASSERT_TRUE(host_.started()) << host_.process().errors();
    const json before = host_.shape();
    json reply;
    ASSERT_EQ(host_.edit({{"op", "makeSubpatch"}, {"modules", {"d"}}, {"class", "twice"}}, &reply), 200)
        << reply;
    // The instance is named by its class and a number.
    EXPECT_EQ(reply["name"], "twice1");
    const std::string file = folder() + "/twice.patch";
    EXPECT_EQ(textOf(file), twiceFile);
    const json made = host_.shape();
    // The instance's pins bear the names of the Inlet and Outlet inside: "n.out d.in" became
    // "n.out twice1.in1", and "d.out p.int" became "twice1.out1 p.int".
    EXPECT_EQ(made["links"], json({"n.out twice1.in1", "twice1.out1 p.int"}));
    EXPECT_EQ(made["modules"]["twice1"]["class"], "twice");
    EXPECT_EQ(made["modules"]["twice1"]["x"], 200);
    EXPECT_FALSE(made["modules"].contains("d"));
    // The 6 goes in at in1, is doubled by d and leaves at out1 as 12. The first value, 5, gives
    // 10, so a 12 shows that the new value went through the instance.
    ASSERT_EQ(host_.edit({{"op", "value"}, {"module", "n"}, {"value", 6}}), 200);
    EXPECT_TRUE(host_.process().waitForLine("p.int 12", patienceTimeout)) << host_.process().output();

    ASSERT_EQ(host_.post("/api/undo", ""), 200);  // the value
    // This second undo alone takes back the file, the instance and its links, and brings d back.
    ASSERT_EQ(host_.post("/api/undo", ""), 200);
    EXPECT_EQ(host_.shape(), before);
    EXPECT_FALSE(std::filesystem::exists(file)) << "the file the host wrote goes with the undo";
    // The redo has to write the file again, as the undo removed it.
    ASSERT_EQ(host_.post("/api/redo", ""), 200);
    EXPECT_EQ(host_.shape()["links"], made["links"]);
    EXPECT_EQ(textOf(file), twiceFile);
}

TEST_F(SubpatchFromSelection, leavesTheFileOnUndoOnceAnotherProgramChangedIt) {
    ASSERT_TRUE(host_.started()) << host_.process().errors();
    // With d and p both selected, only the link from n crosses the edge; the one between them goes
    // inside.
    ASSERT_EQ(host_.edit({{"op", "makeSubpatch"}, {"modules", {"d", "p"}}, {"class", "tail"}}), 200);
    const std::string file = folder() + "/tail.patch";
    ASSERT_TRUE(std::filesystem::exists(file));
    { std::ofstream(file, std::ios::app) << "# mine now\n"; }
    // The undo still succeeds and brings the modules back; only the file, which now holds a line
    // the host did not write, stays.
    ASSERT_EQ(host_.post("/api/undo", ""), 200);
    EXPECT_TRUE(host_.shape()["modules"].contains("d"));
    EXPECT_TRUE(std::filesystem::exists(file));
}

// A module of the selection named "in1" leaves the Inlets the next names.
TEST(SubpatchFromSelectionPins, takeNamesThatNoModuleInsideHas) {
    // Two links enter the selection from outside, so two Inlets are needed, and the name in1 is
    // taken by a Doubler that goes inside.
    CanvasHost host(
        "load doubler\n"
        "module n Integer 0 0 80 40\nmodule m Integer 0 100 80 40\n"
        "module in1 Doubler 200 0 100 50\nmodule x Doubler 200 100 100 50\n"
        "link n.out in1.in\nlink m.out x.in\n");
    ASSERT_TRUE(host.started()) << host.process().errors();
    json reply;
    ASSERT_EQ(host.edit({{"op", "makeSubpatch"}, {"modules", {"in1", "x"}}, {"class", "pair"}}, &reply), 200)
        << reply;
    // The link into the module in1 gets the Inlet in2, and the one into x gets in3.
    EXPECT_EQ(host.shape()["links"], json({"m.out pair1.in3", "n.out pair1.in2"}));
}

TEST_F(SubpatchFromSelection, refusesAndChangesNothing) {
    ASSERT_TRUE(host_.started()) << host_.process().errors();
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the host meets it. It is made before the listing below, which therefore counts it.
    std::ofstream(folder() + "/taken.patch") << "module i Integer\n";
    const json before = host_.shape();
    const std::vector<std::string> files = filesIn(folder());
    struct Case {
        json operation;
        std::string error;
    };
    // Each case gives only what differs from a valid request for d. Two dots are refused anywhere
    // in a name, as in "x..y", and a file in the way is never written over.
    const std::vector<Case> cases = {
        {{{"class", "a/b"}}, "a subpatch's class name may not be empty nor hold '/' or '..'"},
        {{{"class", ".."}}, "a subpatch's class name may not be empty nor hold '/' or '..'"},
        {{{"class", "x..y"}}, "a subpatch's class name may not be empty nor hold '/' or '..'"},
        {{{"class", ""}}, "a subpatch's class name may not be empty nor hold '/' or '..'"},
        {{{"class", "two words"}},
         "a subpatch's class name must be one word without spaces, quotes or control bytes"},
        {{{"class", "Print"}}, "'Print' is a built-in or plug-in class"},
        {{{"class", "Doubler"}}, "'Doubler' is a built-in or plug-in class"},
        {{{"class", "taken"}}, "the file " + folder() + "/taken.patch exists already"},
        {{{"class", "fine"}, {"modules", {"d", "nobody"}}}, "no module named 'nobody'"},
        {{{"class", "fine"}, {"modules", json::array()}},
         "\"modules\" must be a list of one module name or more"},
        {{{"class", 3}}, "\"class\" must be a string"},
    };
    for (const Case& each : cases) {
        json operation = {{"op", "makeSubpatch"}, {"modules", {"d"}}};
        // The case's members replace those of the same key: one with only a "class" keeps d as the
        // selection, while one with "modules" selects its own.
        operation.update(each.operation);
        json reply;
        // The error's text tells the cases apart; of the status it is only asked that it is not a
        // success.
        EXPECT_NE(host_.edit(operation, &reply), 200) << operation;
        EXPECT_EQ(reply["error"], each.error) << operation;
    }
    EXPECT_EQ(host_.shape(), before);
    // Compared after all the refusals, so a file left behind by a request that failed late, such
    // as the one naming nobody, would show here.
    EXPECT_EQ(filesIn(folder()), files);
}

}  // namespace
