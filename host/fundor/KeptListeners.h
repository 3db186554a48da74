#pragma once

#include <string>
#include <utility>

// The bind address and port of a listener.
using ListenerAddress = std::pair<std::string, unsigned short>;

// JSocket's listeners that were closed, kept bound and stopped for a moment. A stopped
// listener refuses connections at once, as no listener would, and the next
// listener on its port takes it and listens again: a fresh bind walks every
// connection in TIME_WAIT on the port, and a server that opens a listener per
// request gathers thousands of them. One that nobody takes is closed after
// a tenth of a second, so the port is soon free for other programs.
//
// Both are safe from any thread. A thread of its own closes what nobody
// takes, and ends once it has had nothing to close for a second.

// Keeps a stopped listener's descriptor, bound; one kept before on the same
// address is closed.
void keepListener(int fd, const ListenerAddress& address);
// The descriptor kept for the address, bound and stopped, or -1.
int takeKeptListener(const ListenerAddress& address);
