/*
 * Writes a patch to a temporary file with its port filled in, runs the host program on it until
 * its address appears, and interrupts it on destruction.
 */
#include "ServedPatch.h"

#include <signal.h>

#include "testing/LoopbackClient.h"

namespace {

constexpr std::chrono::milliseconds startTimeout{20000};

std::string withPort(std::string text, int port) {
    const std::string mark = "PORT";
    // The search resumes at the digits just written, which cannot contain the mark, so the loop
    // ends.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
        text.replace(at, mark.size(), std::to_string(port));
    return text;
}

}  // namespace

ServedPatch::ServedPatch(const std::string& patchText, const std::string& folder,
                         const std::vector<std::string>& options)
    : port_(freePort()) {
    // The initializer list has already chosen the port, so the file and url() agree on it.
    std::vector<std::string> arguments{"run", folder_.write("served.patch", withPort(patchText, port_))};
    arguments.insert(arguments.end(), options.begin(), options.end());
    host_ = std::make_unique<ChildProcess>(PATCHHOST, arguments, folder);
    ready_ = host_->waitForErrorText("Open " + url("/h") + "\n", startTimeout);
}

ServedPatch::~ServedPatch() {
    host_->signal(SIGINT);
    host_->waitForExit(startTimeout);
}

std::string ServedPatch::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}
