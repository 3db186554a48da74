/*
 * Routes each debug line, under one mutex, to the installed sink or else to standard error. The
 * mutex stays locked while the sink runs, so a sink must neither log nor replace the sink itself.
 */
#include "pictel/JComponent.h"

#include <mutex>

#include "fundor/ControlBytes.h"
#include "fundor/JLineQueue.h"
#include "pictel/JDebugSink.h"

namespace {

std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

JDebugSink& logSink() {
    static JDebugSink sink;
    return sink;
}

}  // namespace

void JComponent::debug(JString text) {
    std::lock_guard<std::mutex> lock(logMutex());
    if (logSink())
        logSink()(escapeControlBytes(text.str()));
    else
        JLineQueue::standardError().writeLine(text.str());
}

void setDebugSink(JDebugSink sink) {
    std::lock_guard<std::mutex> lock(logMutex());
    logSink() = std::move(sink);
}
