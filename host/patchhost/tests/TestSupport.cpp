#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "testing/LoopbackClient.h"
#include "testing/TempFolder.h"

namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every patch file that a test gives the program is saved byte for byte as
// it was written, unedited: checked by a save of it beside the test, with
// the plug-in folders that the test gives, from the same folder. A patch
// that does not read, on purpose, is not saved and not checked.
void expectSavedAsWritten(const std::vector<std::string>& arguments, const std::string& folder) {
    static const std::set<std::string> reading = {"run", "edit", "draw", "save", "format"};
    if (arguments.size() < 2 || !reading.count(arguments[0])) return;
    const std::filesystem::path patch = std::filesystem::path(folder) / arguments[1];
    if (!std::filesystem::is_regular_file(patch)) return;
    TempFolder saves;
    std::vector<std::string> save = {"save", arguments[1], "-o", saves.path("saved.patch")};
    for (size_t n = 2; n + 1 < arguments.size(); ++n)
        if (arguments[n] == "--plugins") save.insert(save.end(), {"--plugins", arguments[n + 1]});
    ChildProcess saving(PATCHHOST, save, folder);
    if (!exitedCleanly(saving.waitForExit(patienceTimeout))) return;
    EXPECT_EQ(saves.read("saved.patch"), fileBytes(patch.string()))
        << patch << " is not saved as it was written";
}

}  // namespace

std::unique_ptr<ChildProcess> startPatchHost(const std::vector<std::string>& arguments,
                                             const std::string& folder) {
    expectSavedAsWritten(arguments, folder);
    return std::make_unique<ChildProcess>(PATCHHOST, arguments, folder);
}

std::optional<std::string> exchange(int port, const std::string& request) {
    LoopbackClient client = LoopbackClient::whenListening(port, patienceTimeout);
    // A reply counts only once the server has closed the connection, so a partial one gives
    // nullopt, like a failed connect or send.
    if (!client.connected() || !client.send(request)) return std::nullopt;
    LoopbackClient::Received reply = client.receiveAll(patienceTimeout);
    if (!reply.closedByServer) return std::nullopt;
    return reply.text;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a "to" that contains "from" is not replaced
    // again: "aa" with "a" to "aa" ends as "aaaa".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string fifoReaderModule(const std::string& name, const std::string& fifo) {
    return "load " FIFO_READER "\nmodule " + name + " FifoReader\n  fifo \"" + fifo + "\"\n";
}

bool exitedCleanly(const std::optional<int>& status) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

int exitCode(const std::optional<int>& status) {
    // Real exit codes are never negative, so -1 can stand for both no status and death by signal.
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}
