// The canvas inside the instances of patch files, in headless Chromium
// through canvas_subpatches.py.
#include <gtest/gtest.h>

#include <filesystem>

#include "CanvasSupport.h"
#include "testing/ClientPrograms.h"

namespace {

// The Inlet feeds both a Print and the Outlet, so a number that passes through an instance also
// shows in the host's output under the instance's path, as in "f1/inner/pr.int 7".
const char* const ampPatch =
    "module in Inlet 10 10 80 30\n  kind integer\n"
    "module pr Print 150 10 90 60\n"
    "module out Outlet 300 10 80 30\n  kind integer\n"
    "link in.out pr.int\n"
    "link in.out out.in\n";

const char* const chainPatch =
    "module in Inlet 10 10 80 30\n  kind integer\n"
    "module inner amp 150 10 120 80\n"
    "module out Outlet 320 10 80 30\n  kind integer\n"
    "link in.out inner.in\n"
    "link inner.out out.in\n";

// Two levels deep: f1 is a chain, whose module inner is an amp. The link into other makes the way
// out of the instance matter as well as the way in.
const char* const outerPatch =
    "module n Integer 40 40 80 40\n  value 5\n"
    "module f1 chain 200 40 120 80\n"
    "module other Print 200 300 90 60\n"
    "link n.out f1.in\n"
    "link f1.out other.int\n";

class CanvasSubpatchPage : public BrowserScenarioTest {
protected:
    ClientRun scenario(const std::string& name, CanvasHost& host) {
        return browserScenario("canvas_subpatches.py", name,
                               "http://127.0.0.1:" + std::to_string(host.port()) + "/");
    }
};

TEST_F(CanvasSubpatchPage, anInstanceOpensWithItsValuesNestedEditedInsideAndTheBreadcrumbLeadsBack) {
    TempFolder classes;
    classes.write("amp.patch", ampPatch);
    classes.write("chain.patch", chainPatch);
    // The classes are found by file name in the --plugins folder: "module f1 chain" is
    // chain.patch, which in turn needs amp.patch, so both are written before the host starts.
    CanvasHost host(outerPatch, {"--plugins", classes.path("")});
    ASSERT_TRUE(host.started()) << host.process().errors();
    ClientRun run = scenario("opening", host);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
    // The 7 sent went through both instances.
    EXPECT_TRUE(host.process().waitForLine("f1/inner/pr.int 7", patienceTimeout)) << host.process().output();
}

TEST_F(CanvasSubpatchPage,
       aSelectionBecomesAnInstanceOfANewFileFromTheMenuThatValuesFlowThroughAndAnUndoTakesBack) {
    // No --plugins folder here: the file of the new class is looked for below in the host's own
    // folder, where canvas.patch lies.
    CanvasHost host(
        "load doubler\n"
        "module n Integer 40 40 80 40\n  value 5\n"
        "module d Doubler 200 40 100 50\n"
        "module e Doubler 200 160 100 50\n"
        "module p Print 400 40 90 60\n"
        "link n.out d.in\nlink d.out e.in\nlink e.out p.int\n");
    ASSERT_TRUE(host.started()) << host.process().errors();
    ClientRun run = scenario("making", host);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
    EXPECT_TRUE(host.process().waitForLine("p.int 24", patienceTimeout)) << host.process().output();
    // Looked at only after the script has ended, so this sees the folder as the undo left it.
    EXPECT_FALSE(std::filesystem::exists(host.folder().path("quad.patch"))) << "the undo took the file away";
}

}  // namespace
