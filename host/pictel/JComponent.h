#pragma once

#include "fundor/JString.h"

class JComponent {
public:
    // Appends the text to the host's debug log as exactly one line: every
    // control byte inside it is written escaped (\n, \x1b), so a call can
    // neither forge a second line nor drive the terminal that shows the log.
    // Safe from any thread; the lines of two threads never mix.
    static void debug(JString text);
};
