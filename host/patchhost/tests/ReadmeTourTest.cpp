// The README's commands, run as a reader pastes them at the project's root:
// every line "$ COMMAND" of a ```sh block, in order, with the lines after it
// as what it prints. A `patchhost run` of its own runs on until the end; its
// port is swapped for a free one, and /tmp/ for a folder of the test's.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

#include "TestSupport.h"
#include "testing/LoopbackClient.h"
#include "testing/TempFolder.h"

namespace {

struct TourCommand {
    std::string command;
    std::vector<std::string> printed;
};

// A file that cannot be read gives an empty string, which fails the first assertion of both tests.
std::string readme() {
    std::ifstream file(SOURCE_DIR "/README.md");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<TourCommand> tourCommands(const std::string& text) {
    std::vector<TourCommand> commands;
    std::istringstream lines(text);
    bool inShellBlock = false;
    size_t indent = 0;  // of the block's fence, in a list item
    for (std::string line; std::getline(lines, line);) {
        // A blank line has no such character; min then turns npos into the line's size, a position
        // that compare and substr accept.
        size_t start = std::min(line.find_first_not_of(' '), line.size());
        if (line.compare(start, 3, "```") == 0) {
            // A fence inside a shell block closes it. Outside, only backticks followed by exactly
            // sh open one, so the closing fence of another kind of block opens nothing.
            inShellBlock = !inShellBlock && line.compare(start, std::string::npos, "```sh") == 0;
            indent = start;
            continue;
        }
        // Removes no more than the fence's indent: under a fence at 3, a line at 5 keeps 2 spaces,
        // which belong to the output.
        std::string text = line.substr(std::min(start, indent));
        if (inShellBlock && text.rfind("$ ", 0) == 0) {
            commands.push_back({text.substr(2), {}});
        } else if (inShellBlock && !commands.empty() && !text.empty()) {
            commands.back().printed.push_back(text);
        }
    }
    return commands;
}

// Tells the runs that need a signal to end from those that run() waits for; a pipe or --console
// marks the latter.
bool isBackgroundRun(const std::string& command) {
    return command.rfind("build/patchhost run ", 0) == 0 && command.find('|') == std::string::npos &&
           command.find("--console") == std::string::npos;
}

bool hasCurl() {
    ChildProcess probe("/bin/sh", {"-c", "command -v curl"});
    return exitedCleanly(probe.waitForExit(patienceTimeout));
}

// Carries out the commands one after another and keeps what later ones depend on: the servers
// still running, and the replacements, which grow with each port swapped.
class ReadmeTour {
public:
    // In this order: the program's own path may lie under /tmp/ too.
    ReadmeTour() { replacements_ = {{"/tmp/", folder_.root() + "/"}, {"build/patchhost", PATCHHOST}}; }
    ~ReadmeTour() {
        for (auto& server : servers_) {
            server->signal(SIGINT);
            EXPECT_TRUE(exitedCleanly(server->waitForExit(patienceTimeout))) << server->errors();
        }
    }

    // Each printed line must equal a whole line of the output after the same replacements as the
    // command; order and further lines do not matter. For a background run the printed lines are
    // not compared.
    void run(const TourCommand& step) {
        if (isBackgroundRun(step.command)) return startServer(step.command);
        ChildProcess shell("/bin/sh", {"-c", asRun(step.command)}, SOURCE_DIR);
        ASSERT_TRUE(exitedCleanly(shell.waitForExit(patienceTimeout))) << step.command << "\n"
                                                                       << shell.errors();
        ChildProcess::Lines lines = shell.outputLines();
        for (const std::string& printed : step.printed)
            EXPECT_TRUE(std::find(lines.begin(), lines.end(), asRun(printed)) != lines.end())
                << step.command << " does not print " << printed << "\n"
                << shell.output();
    }

private:
    // The patch runs from a copy on a free port, so the tour never meets
    // another program on the README's port.
    void startServer(const std::string& command) {
        std::istringstream words(command);
        std::string program, run, patch;
        words >> program >> run >> patch;
        std::ifstream file(std::string(SOURCE_DIR) + "/" + patch);
        std::ostringstream text;
        text << file.rdbuf();
        std::string content = text.str();
        std::string rest = command.substr(command.find(patch) + patch.size());
        size_t setting = content.find("\n  port ");
        std::string port;
        if (setting != std::string::npos) {
            size_t start = setting + 8;
            std::string readmePort = content.substr(start, content.find('\n', start) - start);
            port = std::to_string(freePort());
            content.replace(start, readmePort.size(), port);
            // Later commands and their expected lines then follow the copy: with 4000 in the
            // README and 5123 free, a request to port 4000 goes to 5123.
            replacements_.push_back({"127.0.0.1:" + readmePort, "127.0.0.1:" + port});
        }
        std::string copy = folder_.write("tour-" + std::to_string(servers_.size()) + ".patch", content);
        // With exec the shell becomes the server, so the destructor's SIGINT reaches patchhost
        // itself and not a shell around it.
        servers_.push_back(std::make_unique<ChildProcess>(
            "/bin/sh", std::vector<std::string>{"-c", "exec " + asRun(program) + " run " + copy + rest},
            SOURCE_DIR));
        if (!port.empty()) {
            EXPECT_TRUE(servers_.back()->waitForErrorText("http://127.0.0.1:" + port, patienceTimeout))
                << command << "\n"
                << servers_.back()->errors();
        }
    }

    std::string asRun(std::string text) const {
        for (const auto& [from, to] : replacements_) text = replaced(text, from, to);
        return text;
    }

    TempFolder folder_;
    std::vector<std::pair<std::string, std::string>> replacements_;
    std::vector<std::unique_ptr<ChildProcess>> servers_;
};

TEST(TheReadme, opensWithTheTwoCommandsMakeRunAndMakeTest) {
    std::string text = readme();
    size_t block = text.find("```\n");
    ASSERT_NE(block, std::string::npos);
    EXPECT_EQ(text.compare(block + 4, 9, "make run "), 0) << text.substr(0, 400);
    EXPECT_NE(text.find("\nmake test ", block), std::string::npos);
    // The next backticks after the opening must be a fence alone on its line. With none at all the
    // two sides are npos and 0, which differ.
    EXPECT_EQ(text.find("```", block + 4), text.find("\n```\n", block + 4) + 1) << "one block of two lines";
}

TEST(TheReadme, everyTourCommandWorksAsWrittenFromTheProjectsRoot) {
    std::vector<TourCommand> commands = tourCommands(readme());
    bool hasDemo = false;
    for (const TourCommand& step : commands)
        hasDemo = hasDemo || step.command == "build/patchhost run examples/demo.patch";
    ASSERT_TRUE(hasDemo) << "the tour starts the demo";
    // Comes after the demo check, so a README without the demo fails even where curl is absent.
    if (!hasCurl()) GTEST_SKIP() << "the tour's requests need curl";
    ReadmeTour tour;
    for (const TourCommand& step : commands) {
        SCOPED_TRACE(step.command);
        tour.run(step);
        // A failed ASSERT in run() leaves only that method; the tour stops here, as later commands
        // may need what the failed one did.
        if (HasFatalFailure()) return;
    }
}

}  // namespace
