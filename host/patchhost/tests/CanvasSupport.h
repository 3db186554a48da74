#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "testing/ClientPrograms.h"
#include "testing/LoopbackClient.h"
#include "testing/TempFolder.h"

// Three modules and a link: a source, a text and a Print it feeds.
inline const char* const smallCanvasPatch =
    "module n Integer 20 20 80 40\n"
    "  value 5\n"
    "module t Text 20 100 80 40\n"
    "module p Print 200 20 80 60\n"
    "link n.out p.int\n";

// Chromium starts slowly on a busy machine, more so beside the sanitizers.
constexpr std::chrono::milliseconds browserTimeout{100000};

// A test of the page: a Python script of checks that drives headless
// Chromium through chromedriver, each scenario a run of its own that says
// "ok NAME" for each check that passes.
class BrowserScenarioTest : public RealClientTest {
protected:
    void SetUp() override;
    // Runs the scenario of the script (a file of host/patchhost/tests) on
    // the page at url; more are the script's own arguments after it.
    ClientRun browserScenario(const std::string& script, const std::string& name, const std::string& url,
                              const std::vector<std::string>& more = {});

    std::string python, chromium, chromedriver;
    TempFolder profile;
};

// The resident memory of a process in kB, as /proc shows it.
long residentKilobytes(pid_t pid);

// The sanitizers' allocators keep what was freed for a while: there the
// host's memory says nothing of what it holds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool memoryTellsWhatIsHeld = false;
#else
constexpr bool memoryTellsWhatIsHeld = true;
#endif

// An environment variable for the programs started while it lives; the
// test's own process has read its own at its start.
class ChildEnvironment {
public:
    ChildEnvironment(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
    ~ChildEnvironment() { ::unsetenv(name_); }
    ChildEnvironment(const ChildEnvironment&) = delete;
    ChildEnvironment& operator=(const ChildEnvironment&) = delete;

private:
    const char* name_;
};

// `patchhost edit` of a patch of the test's own, in a folder of its own, with
// its canvas on a free port and a client of the canvas's API.
class CanvasHost {
public:
    // Waits until the canvas listens; started() says whether it did. Its
    // client gives the token that the canvas printed, if it asks for one.
    explicit CanvasHost(const std::string& patchText, const std::vector<std::string>& moreArguments = {});

    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    // The token in the canvas's address; empty when it asks for none.
    const std::string& token() const { return token_; }
    ChildProcess& process() { return *process_; }
    const std::string& patchFile() const { return patchFile_; }
    TempFolder& folder() { return folder_; }

    // The reply's JSON, null when there is no reply or it is not JSON.
    nlohmann::json get(const std::string& path);
    // POST /api/edit with the operation; the status, and the reply in body.
    int edit(const nlohmann::json& operation, nlohmann::json* body = nullptr);
    int post(const std::string& path, const std::string& body, nlohmann::json* reply = nullptr,
             const std::string& contentType = "application/json");

    // What the patch is, apart from faces and values: every module by name
    // with its class, place and sheet, and the links as "FROM TO", sorted.
    nlohmann::json shape();

private:
    TempFolder folder_;
    std::string patchFile_;
    std::unique_ptr<ChildProcess> process_;
    int port_ = 0;
    std::string token_;
    std::unique_ptr<httplib::Client> client_;
};

// A stream of the canvas's events, read on a thread of its own while it
// lives, over a plain socket: the chunks of the reply are left as they come,
// each event whole inside one.
class EventStream {
public:
    // With the token given, as a script gives it, when it is not empty.
    // The stream at path, which may ask for the short form of moves.
    explicit EventStream(int port, const std::string& token = "", const std::string& path = "/api/events");
    ~EventStream();
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    // Waits until the stream has given an event of the name whose data holds
    // the text; everything read so far in the failure's message.
    bool waitFor(const std::string& name, const std::string& dataText, std::chrono::milliseconds timeout);
    bool waitUntilOpen(std::chrono::milliseconds timeout);
    std::string text() const;

private:
    LoopbackClient client_;
    mutable std::mutex mutex_;
    std::condition_variable received_;
    std::string text_;
    std::atomic<bool> stopping_{false};
    std::thread reader_;
};
