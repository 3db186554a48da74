/*
 * Routes debug lines to a replaceable sink or to standard error, with one mutex guarding both the
 * sink's use and its replacement.
 */
#include "pictel/JComponent.h"

#include <mutex>

#include "fundor/ControlBytes.h"
#include "fundor/JLineQueue.h"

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
    std::lock_guard<std::mutex> lock(logMutex());
    // The sink runs with the mutex held, so it must not call debug() or setDebugSink() itself.
    if (logSink())
        logSink()(escapeControlBytes(text.str()));
    else
        JLineQueue::standardError().writeLine(text.str());
}

void JComponent::setDebugSink(Sink sink) {
    std::lock_guard<std::mutex> lock(logMutex());
    logSink() = std::move(sink);
}
