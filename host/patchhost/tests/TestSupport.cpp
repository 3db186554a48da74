/*
 * Helpers for tests that run the patchhost program as a child process, talk to it over loopback,
 * build patch text for it and judge its exit status.
 */
#include "TestSupport.h"

#include <sys/wait.h>

#include "testing/LoopbackClient.h"

std::unique_ptr<ChildProcess> startPatchHost(const std::vector<std::string>& arguments,
                                             const std::string& folder) {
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
