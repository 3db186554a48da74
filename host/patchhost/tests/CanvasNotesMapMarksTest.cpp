// The canvas's notes, its minimap and the marks of modules whose code threw,
// in headless Chromium through canvas_notes_map_marks.py, and what the host
// keeps of them.
#include <gtest/gtest.h>

#include "CanvasSupport.h"
#include "testing/ClientPrograms.h"

namespace {

// Chromium starts slowly on a busy machine, more so beside the sanitizers.
constexpr std::chrono::milliseconds browserTimeout{100000};

class CanvasNotesMapMarks : public RealClientTest {
protected:
    void SetUp() override {
        requireProgram("python3", python);
        requireProgram("chromium", chromium);
        requireProgram("chromedriver", chromedriver);
    }

    ClientRun scenario(const std::string& name, CanvasHost& host) {
        return runClient(python,
                         {SOURCE_DIR "/host/patchhost/tests/canvas_notes_map_marks.py", name, chromedriver,
                          chromium, profile.root(), "http://127.0.0.1:" + std::to_string(host.port()) + "/",
                          host.patchFile()},
                         browserTimeout);
    }

    std::string python, chromium, chromedriver;
    TempFolder profile;
};

TEST_F(CanvasNotesMapMarks, aModuleWhoseCodeThrewIsMarkedWithTheFaultLineWhichTheLogKeeps) {
    CanvasHost host("load " THROWER_PLUGIN
                    "\nmodule n Integer 40 40 80 40\n  value 1\n"
                    "module e ThrowsInEngine 240 40 100 60\n"
                    "module u ThrowsInUpdateProperty 40 200 100 60\n"
                    "link n.out e.in\n");
    ASSERT_TRUE(host.started()) << host.process().errors();
    const std::string fault = "e (ThrowsInEngine) threw in engine(in): bad factor";
    EXPECT_TRUE(host.process().waitForErrorText(fault + "\n", patienceTimeout)) << host.process().errors();
    const nlohmann::json patch = host.get("/api/patch");
    nlohmann::json problems = nlohmann::json::object();
    for (const nlohmann::json& module : patch["modules"])
        if (module.contains("problem")) problems[module["name"].get<std::string>()] = module["problem"];
    EXPECT_EQ(problems, nlohmann::json({{"e", fault}}));

    ClientRun run = scenario("thrown_call", host);
    EXPECT_TRUE(run.succeeded()) << run.output << run.errors;
}

}  // namespace
