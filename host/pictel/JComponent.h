#pragma once

#include <functional>
#include <string>

#include "fundor/JString.h"

class JComponent {
public:
    // Appends the text to the host's debug log as exactly one line: every
    // control byte inside it is written escaped (\n, \x1b), so a call can
    // neither forge a second line nor drive the terminal that shows the log.
    // Safe from any thread; the lines of two threads never mix.
    static void debug(JString text);

    // Where the lines go: to the sink when one is set, else to stderr through
    // JLineQueue, which never waits for a stderr that nobody reads.
    // The host sets it once at start (patchhost --log), tests per test.
    using Sink = std::function<void(const std::string& line)>;
    static void setDebugSink(Sink sink);
};
