// The demo of `make run`, on a free port in place of 8080.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "testing/LoopbackClient.h"
#include "testing/TempFolder.h"

using namespace std::chrono_literals;

namespace {

// Runs the demo patch in child processes and talks to it over loopback HTTP: once started
// directly, twice through the commands that make prints for its demo and edit-demo targets. Each
// test picks free ports, waits for a line on stderr that shows its server is up, only then sends
// requests, and ends with SIGINT and a clean exit. demoPatch reads the project's file afresh at
// each call, so one test can put its own port into a copy and another can check that the original
// is unchanged.
std::string demoPatch() {
    std::ifstream file(SOURCE_DIR "/examples/demo.patch");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(TheDemo, servesThePageReadFromItsFileAndPrintsWhatAClientSets) {
    TempFolder folder;
    int port = freePort();
    std::string patch = demoPatch();
    // If the port line were spelled otherwise there would be nothing to replace, and the wait
    // below would look for an address that the host never prints.
    ASSERT_NE(patch.find("  port 8080\n"), std::string::npos);
    std::string path =
        folder.write("demo.patch", replaced(patch, "  port 8080\n", "  port " + std::to_string(port) + "\n"));
    // From the project's root, as `make run` runs it, so that the page's
    // relative file name is found.
    auto host = startPatchHost({"run", path}, SOURCE_DIR);
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    // The last of the three lines that tell where to connect.
    ASSERT_TRUE(host->waitForErrorText("curl --http0.9 " + base + "/a\n", patienceTimeout)) << host->errors();
    // The other two lines come before the one waited for, so they are already in the collected
    // text and need no wait of their own.
    EXPECT_NE(host->errors().find("Open " + base + "/h\n"), std::string::npos);
    EXPECT_NE(host->errors().find("curl --http0.9 '" + base + "/set?i0=42&r0=2.5&s0=hello'"),
              std::string::npos);
    EXPECT_TRUE(host->waitForLine("shown.string \"hello from the patch\"", patienceTimeout))
        << host->output();

    auto page = exchange(port, "GET /h HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(page.has_value());
    // The status line with its CRLF is 17 characters long: 15 of text and 2 of line end.
    EXPECT_EQ(page->compare(0, 17, "HTTP/1.1 200 OK\r\n"), 0) << *page;
    // The page reads its values from "/json" itself, rather than reloading.
    EXPECT_NE(page->find("fetch('/json' + query)"), std::string::npos) << *page;
    EXPECT_NE(page->find("<td id=\"s0\">hello from the patch</td>"), std::string::npos) << *page;

    // The reply is compared whole: bare text with no status line, which is why the printed curl
    // command passes --http0.9.
    EXPECT_EQ(exchange(port, "GET /set?i0=42&r0=2.5&s0=hello HTTP/1.1\r\n\r\n"), "values set");
    for (const char* line : {"shown.int 42", "shown.real 2.5", "shown.string \"hello\""})
        EXPECT_TRUE(host->waitForLine(line, patienceTimeout)) << line << "\n" << host->output();
    // Print shows the real as 2.5, whereas the page gives it six decimals, 2.500000.
    page = exchange(port, "GET /h HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(page.has_value());
    for (const char* cell :
         {"<td id=\"i0\">42</td>", "<td id=\"r0\">2.500000</td>", "<td id=\"s0\">hello</td>"})
        EXPECT_NE(page->find(cell), std::string::npos) << cell << "\n" << *page;

    host->signal(SIGINT);
    EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
}

TEST(TheDemo, runsWithItsServerOnThePortThatMakeRunIsGiven) {
    const std::string port = std::to_string(freePort());
    // The commands of the recipe as make would run them, run here by a
    // shell that becomes the program, so that a signal reaches it.
    ChildProcess recipe(MAKE_COMMAND, {"-n", "-s", "--no-print-directory", "-C", SOURCE_DIR, "demo",
                                       "PORT=" + port, std::string("PATCHHOST=") + PATCHHOST});
    // With -n make only prints the commands, and it must have ended before its output is complete
    // enough to serve as the script below.
    ASSERT_TRUE(exitedCleanly(recipe.waitForExit(patienceTimeout))) << recipe.errors();
    ChildProcess demo("/bin/sh", {"-c", recipe.output()}, SOURCE_DIR);
    EXPECT_TRUE(demo.waitForErrorText("srv (XServer) listens on 127.0.0.1:" + port + ".", patienceTimeout))
        << recipe.output() << demo.errors();
    // No client has set a value yet, so all ten integers are still 0.
    EXPECT_EQ(exchange(std::stoi(port), "GET /i HTTP/1.0\r\n\r\n"), "0,0,0,0,0,0,0,0,0,0");
    demo.signal(SIGINT);
    EXPECT_TRUE(exitedCleanly(demo.waitForExit(patienceTimeout))) << demo.errors();
}

TEST(TheDemo, makeEditSavesACopyBesideTheProgramOnThePortsItIsGiven) {
    const std::string port = std::to_string(freePort());
    // One process listens on both ports, the patch's server on the first and the canvas on the
    // second, so they must differ.
    const std::string canvas = std::to_string(freePort());
    ChildProcess recipe(MAKE_COMMAND,
                        {"-n", "-s", "--no-print-directory", "-C", SOURCE_DIR, "edit-demo", "PORT=" + port,
                         "CANVAS=" + canvas, std::string("PATCHHOST=") + PATCHHOST});
    ASSERT_TRUE(exitedCleanly(recipe.waitForExit(patienceTimeout))) << recipe.errors();
    ChildProcess edit("/bin/sh", {"-c", recipe.output()}, SOURCE_DIR);
    // The save below needs the canvas, so its absence ends the test, while a missing server line
    // is only recorded.
    ASSERT_TRUE(edit.waitForErrorText("canvas: http://127.0.0.1:" + canvas + "/\n", patienceTimeout))
        << recipe.output() << edit.errors();
    EXPECT_TRUE(edit.waitForErrorText("srv (XServer) listens on 127.0.0.1:" + port + ".", patienceTimeout))
        << edit.errors();
    auto saved = exchange(std::stoi(canvas),
                          "POST /api/save HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Content-Length: 0\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(saved.has_value());
    EXPECT_NE(saved->find("{\"ok\":true}"), std::string::npos) << *saved;
    edit.signal(SIGINT);
    EXPECT_TRUE(exitedCleanly(edit.waitForExit(patienceTimeout))) << edit.errors();

    // The save went to the copy beside the program; the project's demo is as it was.
    std::ifstream copy(std::string(PATCHHOST).substr(0, std::string(PATCHHOST).rfind('/')) +
                       "/edit-demo.patch");
    std::ostringstream text;
    text << copy.rdbuf();
    EXPECT_NE(text.str().find("  port " + port + "\n"), std::string::npos) << text.str();
    EXPECT_NE(demoPatch().find("  port 8080\n"), std::string::npos);
}

}  // namespace
