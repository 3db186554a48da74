#pragma once

#include <functional>
#include <string>
#include <string_view>

// How `run` waits on the host's thread until it is told to end.

// Called for every line read from stdin; false ends the run.
using LineHandler = std::function<bool(std::string_view line)>;

// Waits until stopFd is readable (a stop was asked for). With a line handler
// it also reads stdin and hands it each line, and ends when the handler says
// so or stdin ends; once a stop was asked for, no further line starts. Lets go of the patch lock while it
// waits; the handler runs holding it. False with the reason when the wait itself fails.
bool runUntilStopped(int stopFd, const LineHandler& lines, std::string& error);
