#include "pictel/JComponent.h"

#include <cstdio>
#include <mutex>

#include "fundor/ControlBytes.h"

namespace {

std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

JComponent::Sink& logSink() {
    static JComponent::Sink sink;
    return sink;
}

}  // namespace

void JComponent::debug(JString text) {
    std::string line = escapeControlBytes(text.str());
    std::lock_guard<std::mutex> lock(logMutex());
    if (logSink()) {
        logSink()(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }
}

void JComponent::setDebugSink(Sink sink) {
    std::lock_guard<std::mutex> lock(logMutex());
    logSink() = std::move(sink);
}
