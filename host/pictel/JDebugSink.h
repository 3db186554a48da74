#pragma once

#include <functional>
#include <string>

// Where JComponent::debug's lines go: to the sink when one is set, else to
// stderr through the line queue, which never waits for a stderr that nobody
// reads. The host's own: it sets one at start (patchhost --log), the tests
// per test (JDebugCapture); a plug-in cannot link against it.
using JDebugSink = std::function<void(const std::string& line)>;
void setDebugSink(JDebugSink sink);
