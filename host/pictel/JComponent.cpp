#include "pictel/JComponent.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

JComponent::Sink& logSink() {
    static JComponent::Sink sink;
    return sink;
}

// One call is one line: the line breaks inside a text are written escaped.
std::string asOneLine(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    for (char c : text) {
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
    return line;
}

}  // namespace

void JComponent::debug(JString text) {
    std::string line = asOneLine(text.str());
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
