#pragma once

#include <functional>
#include <string>
#include <vector>

// The servers that the HTTP benchmark measures side by side, one row each.
// Another server is one more entry in peerServers().

// What a row is to the others: the loops are the measures the rest are held
// against.
enum class Role { xserver, keepingLoop, relistenLoop, nginx, other };

// The command that serves on `port` until it is killed; files that it needs
// are written into `folder`, which is the server's own.
using ServeCommand = std::function<std::vector<std::string>(int port, const std::string& folder)>;

struct PeerServer {
    std::string name;
    Role role;
    std::string request;          // sent on each connection
    ServeCommand command;         // empty when the server's program is not installed
    std::string version;          // "program: " and the first line it prints of its version; empty for ours
    bool idleConnection = false;  // the client keeps a connection idle beside its requests
    bool concurrent = false;      // measured by several clients at once as well
};

std::vector<PeerServer> peerServers();
