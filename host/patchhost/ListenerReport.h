#pragma once

#include <map>
#include <mutex>
#include <string>

#include "fundor/JListenerObserver.h"
#include "fundor/JSocket.h"

// Tells a person on stderr what became of the listeners of the patch's
// servers, for as long as it lives: one line for every listener that cannot
// be opened ("srv: cannot listen on 127.0.0.1:8080: Address already in use"),
// and where to connect once a server listens. A server opens a listener for
// every request, so a module's address is told again only when its port
// changed or a listener of it failed in between, and a failure only once
// while a server tries its port again and again.
//
// Made and destroyed on the main thread, before and after the patch: no
// server thread runs on either side of it. The reports come on the server
// threads, which it tells apart by the module each one runs.
class ListenerReport {
public:
    ListenerReport();
    ~ListenerReport();
    ListenerReport(const ListenerReport&) = delete;
    ListenerReport& operator=(const ListenerReport&) = delete;

private:
    void report(const JListenerResult& result);

    std::mutex mutex_;
    // The last result told for each module, by name.
    struct Told {
        unsigned short port;
        int error;
    };
    std::map<std::string, Told> told_;
};
