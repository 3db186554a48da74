#pragma once

#include <string>

// What a listener does once its server has taken a client and closed it:
// refuse, it stops listening, so connections that come meanwhile are
// refused; wait, it keeps listening, so they wait and are served next.
enum class WhileServing { refuse, wait };

// How the host opens and bounds connections; set once, before servers start.
struct JSocketSettings {
    std::string bindAddress = "127.0.0.1";
    WhileServing whileServing = WhileServing::refuse;
    // A client that sends nothing for this long gets SOCKET_ERROR from recv;
    // a connection that waits aside with nothing sent is closed after it.
    double clientTimeoutSeconds = 5.0;
    // Counted from the accept that gives the connection as the client: the
    // whole request must have arrived by then.
    double requestTimeoutSeconds = 10.0;
};

// The settings of every socket of the process. The host's own: the command
// line sets them, the tests per test; a plug-in cannot link against it.
JSocketSettings& socketSettings();
