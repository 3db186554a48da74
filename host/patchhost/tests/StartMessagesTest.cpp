// What patchhost says when a patch will not do what it was written for: a
// server that cannot listen, a setting that nobody reads, a port out of
// range, a page file that cannot be opened; and where a server listens.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "TestSupport.h"
#include "testing/LoopbackClient.h"
#include "testing/TempFolder.h"

using namespace std::chrono_literals;

namespace {

// A server switched on at start, on the port given.
std::string serverPatch(const std::string& port) {
    return "load xserver\n"
           "module srv XServer\n"
           "  port " +
           port +
           "\n"
           "module on Integer\n"
           "  value 1\n"
           "link on.out srv.readInput\n";
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // The search goes on behind the part just found, so overlapping matches count once: "aa" is in
    // "aaaa" twice. The part must not be empty, or the position would never advance.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Stops the run and expects a clean end.
void stop(ChildProcess& host) {
    // A run with a server goes on until it is told to end, so each test that starts one must stop
    // it.
    host.signal(SIGTERM);
    EXPECT_TRUE(exitedCleanly(host.waitForExit(patienceTimeout))) << host.errors();
}

}  // namespace

TEST(StartMessages, AServerThatCannotListenSaysWhyAndOffersNoAddress) {
    TempFolder folder;
    const int port = freePort();
    std::string patch = folder.write("server.patch", serverPatch(std::to_string(port)));
    const std::string at = std::to_string(port);
    auto first = startPatchHost({"run", patch});
    // The first run must be listening before the second starts, or the second could get the port
    // and the wrong run would fail.
    ASSERT_TRUE(first->waitForErrorText("Open http://127.0.0.1:" + at + "/h\n", patienceTimeout))
        << first->errors();

    // Both cases run the same patch with the same port. Only the options differ, and with them the
    // address that the message must name.
    const struct {
        const char* what;
        std::vector<std::string> options;
        std::string line;
    } cases[] = {
        {"a port that another run listens on",
         {},
         "srv: cannot listen on 127.0.0.1:" + at + ": Address already in use"},
        // An address of the documentation range, which no machine has.
        {"an address the machine does not have",
         {"--bind", "192.0.2.1"},
         "srv: cannot listen on 192.0.2.1:" + at + ": Cannot assign requested address"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"run", patch};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        auto second = startPatchHost(arguments);
        // The module's own two lines come after the host's.
        EXPECT_TRUE(second->waitForErrorText(c.line + "\ngot exception\nlisten\n", patienceTimeout))
            << c.what << ":\n"
            << second->errors();
        EXPECT_EQ(second->errors().find("Open http"), std::string::npos) << c.what << ":\n"
                                                                         << second->errors();
        // Expecting a clean end here also shows that a server that cannot listen does not end its
        // run or turn its exit status into a failure.
        stop(*second);
    }
    // The first run still answers on the port after both failed attempts, so they took nothing
    // from it.
    EXPECT_EQ(exchange(port, "GET /i HTTP/1.0\r\n\r\n"), "0,0,0,0,0,0,0,0,0,0");
    stop(*first);
}

TEST(StartMessages, APortOutOfRangeWarnsAndTheAddressGivenIsTheOneListenedOnOnce) {
    TempFolder folder;
    const int port = freePort();
    // Adding 65536 leaves the low 16 bits as they were: with a free port of 40000 the patch says
    // 105536, and the server listens on 40000. The test therefore knows the real port in advance
    // and knows that it is free.
    const int written = port + 65536;
    std::string patch = folder.write("wide.patch", serverPatch(std::to_string(written)));
    auto host = startPatchHost({"run", patch});
    const std::string warning = patch + ":3: XServer port " + std::to_string(written) +
                                " is outside 1 to 65535: the server will listen on port " +
                                std::to_string(port);
    const std::string banner = "srv (XServer) listens on 127.0.0.1:" + std::to_string(port) +
                               ". Open http://127.0.0.1:" + std::to_string(port) + "/h\n";
    ASSERT_TRUE(host->waitForErrorText(banner, patienceTimeout)) << host->errors();
    // The warning of the reading goes through the same queue, before the banner.
    const std::string errors = host->errors();
    // A missing warning fails here too: find then gives npos, which is greater than the banner's
    // position.
    EXPECT_LT(errors.find(warning), errors.find(banner)) << errors;
    // Every request opens a listener again; the address is told once.
    EXPECT_EQ(exchange(port, "GET /i HTTP/1.0\r\n\r\n"), "0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(exchange(port, "GET /i HTTP/1.0\r\n\r\n"), "0,0,0,0,0,0,0,0,0,0");
    stop(*host);
    // Counted only after the run has ended, so that a second banner caused by either request would
    // be in the text.
    EXPECT_EQ(occurrences(host->errors(), "Open http"), 1u) << host->errors();
}

TEST(StartMessages, AMisspelledSettingIsNamedWithTheNearestKeyByRunDrawAndSaveAndIsKept) {
    TempFolder folder;
    std::string patch = folder.write("typo.patch",
                                     "load xserver\n"
                                     "module on Integer\n"
                                     "  vlaue 1\n"
                                     "module srv XServer\n"
                                     "  prot 8090\n"
                                     "module p Print\n"
                                     "  value 2\n");
    // Three outcomes are covered: a near key in a class of the host, a near key in a loaded class,
    // and a class without settings, where there is nothing to suggest.
    const std::vector<std::string> warnings = {
        patch + ":3: Integer has no setting 'vlaue' (did you mean 'value'?)\n",
        patch + ":5: XServer has no setting 'prot' (did you mean 'port'?)\n",
        patch + ":7: Print has no setting 'value' (it has no settings)\n",
    };
    const std::vector<std::vector<std::string>> commands = {
        {"run", patch},
        {"draw", patch, "-o", folder.path("typo.svg")},
        {"save", patch, "-o", folder.path("saved.patch")}};
    for (const auto& command : commands) {
        auto host = startPatchHost(command);
        for (const std::string& warning : warnings)
            EXPECT_TRUE(host->waitForErrorText(warning, patienceTimeout)) << command[0] << ":\n"
                                                                          << host->errors();
        // Only "run" needs a signal to end. The other two finish by themselves, and with success,
        // since an unknown key is a warning and not an error.
        if (command[0] == "run")
            stop(*host);
        else
            EXPECT_TRUE(exitedCleanly(host->waitForExit(patienceTimeout))) << host->errors();
    }
    const std::string saved = folder.read("saved.patch");
    // The line breaks on both sides make each match a whole line, so a corrected key or a changed
    // value would not pass.
    for (const char* kept : {"\n  vlaue 1\n", "\n  prot 8090\n", "\n  value 2\n"})
        EXPECT_NE(saved.find(kept), std::string::npos) << saved;
}

TEST(StartMessages, APageFileThatCannotBeOpenedIsNamedWithTheFolderItWasLookedForFrom) {
    TempFolder folder;
    // A FIFO exists but has no writer here, so a plain blocking open for reading would hang. The
    // message expected below shows that it is turned down instead.
    ASSERT_EQ(::mkfifo(folder.path("page.fifo").c_str(), 0600), 0);
    // The module "found" names the patch file itself, a regular file that is sure to exist in this
    // folder. It is the counterexample that must cause no message.
    std::string patch = folder.write("page.patch",
                                     "load JTextTapObj\n"
                                     "module page JTextTapObj\n"
                                     "  fileName \"pages/page.html\"\n"
                                     "module fifo JTextTapObj\n"
                                     "  fileName \"page.fifo\"\n"
                                     "module found JTextTapObj\n"
                                     "  fileName \"page.patch\"\n"
                                     "load " FILE_NAMER_PLUGIN
                                     "\n"
                                     "module other FileNamer\n");
    auto host = startPatchHost({"run", patch}, folder.root());
    // The message gives the folder with links resolved. Where the temporary folder is reached
    // through a link, its plain path would not match.
    const std::string from = std::filesystem::canonical(folder.root()).string();
    EXPECT_TRUE(host->waitForErrorText(
        "page: cannot open 'pages/page.html', looked for from " + from + ": No such file or directory\n",
        patienceTimeout))
        << host->errors();
    EXPECT_TRUE(host->waitForErrorText(
        "fifo: cannot open 'page.fifo', looked for from " + from + ": not a regular file\n", patienceTimeout))
        << host->errors();
    // This file name stands nowhere in the patch: it comes from the plugin's module, so the
    // message is not limited to names given as settings. The reason after the folder is left
    // unchecked.
    EXPECT_TRUE(host->waitForErrorText("other: cannot open 'named-by-a-plugin.txt', looked for from " + from,
                                       patienceTimeout))
        << host->errors();
    stop(*host);
    // Looked for after the end of the run, when a late message about this module would have
    // arrived too.
    EXPECT_EQ(host->errors().find("found:"), std::string::npos) << host->errors();
}

TEST(StartMessages, ALinkFromRequestTriggerFiresForEveryRequestAndIsSavedAndListed) {
    TempFolder folder;
    const int port = freePort();
    std::string patch = folder.write("trigger.patch", serverPatch(std::to_string(port)) +
                                                          "module p Print\n"
                                                          "link srv.requestTrigger p.int\n");
    auto host = startPatchHost({"run", patch});
    // The second request must add a line although the value is 1 again, so a link that passed on
    // only changes would fail here.
    for (int request = 1; request <= 2; ++request) {
        EXPECT_EQ(exchange(port, "GET /i HTTP/1.0\r\n\r\n"), "0,0,0,0,0,0,0,0,0,0");
        EXPECT_TRUE(host->waitForOutput(
            [&](const ChildProcess::Lines& lines) {
                // The lines add up over the whole run: the first pass needs at least one, the
                // second at least two. Nothing but srv is linked to p, so the value of "on" cannot
                // supply them.
                return std::count(lines.begin(), lines.end(), "p.int 1") >= request;
            },
            patienceTimeout))
            << host->output() << host->errors();
    }
    stop(*host);

    auto save = startPatchHost({"save", patch, "-o", folder.path("saved.patch")});
    EXPECT_TRUE(exitedCleanly(save->waitForExit(patienceTimeout))) << save->errors();
    EXPECT_NE(folder.read("saved.patch").find("\nlink srv.requestTrigger p.int\n"), std::string::npos);
    // The patch is given because the class comes from the plugin that its load statement names.
    auto classes = startPatchHost({"classes", patch});
    EXPECT_TRUE(exitedCleanly(classes->waitForExit(patienceTimeout)));
    EXPECT_NE(classes->output().find("\n  output 300 requestTrigger integer\n"), std::string::npos)
        << classes->output();
}
