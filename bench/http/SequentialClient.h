#pragma once

#include <string>
#include <vector>

// A client that sends one request after another to 127.0.0.1, each on a new
// connection, and reads each reply to its end before it connects again. A
// refused connect is tried again at once and counted. With an idle
// connection it keeps one more connection open on which it sends nothing, as
// a browser does after it has loaded a page, and opens another when the
// server closes it.
struct SequentialRun {
    std::vector<double> microseconds;  // one per request, from connect to the reply's end
    double seconds = 0;                // the whole run
    long refused = 0;
    long failed = 0;  // requests that got no reply, or not in time
};

SequentialRun runSequentialClient(int port, const std::string& request, int requests, bool idleConnection);
