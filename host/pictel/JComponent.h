#pragma once

#include <functional>
#include <string>

#include "fundor/JString.h"

class JComponent {
public:
    // Appends the text to the host's debug log as exactly one line: line
    // breaks inside it are written as \n and \r, so a call can never forge a
    // second line. Safe from any thread; the lines of two threads never mix.
    static void debug(JString text);

    // Where the lines go: to the sink when one is set, else to stderr.
    // The host sets it once at start (patchhost --log), tests per test.
    using Sink = std::function<void(const std::string& line)>;
    static void setDebugSink(Sink sink);
};
