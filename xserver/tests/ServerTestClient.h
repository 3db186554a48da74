#pragma once

#include <chrono>
#include <string>

// Requests of the server tests, on plain loopback connections
// ("testing/LoopbackClient.h").
namespace servertest {

constexpr std::chrono::milliseconds defaultTimeout{5000};

// One request on a connection of its own; the whole reply.
std::string replyTo(int port, const std::string& request);
// "GET path HTTP/1.0" and an empty line.
std::string requestLine(const std::string& path);

}  // namespace servertest
