#pragma once

#include <functional>
#include <string_view>

// How `run` waits on the main thread until it is told to end.
//
// SIGINT and SIGTERM are blocked in every thread and taken by the main thread
// alone, from a signalfd: no thread is interrupted in a socket call, and
// nothing runs in a signal handler.

// Blocks SIGINT and SIGTERM. Called first thing in main, before any thread
// starts, so that every thread started later inherits the mask.
void blockStopSignals();

// Called for every line read from stdin; false ends the run.
using LineHandler = std::function<bool(std::string_view line)>;

// Waits until SIGINT or SIGTERM arrives. With a line handler it also reads
// stdin and hands it each line, and ends when the handler says so or stdin
// ends. False with the reason when the wait itself cannot be set up.
bool runUntilStopped(const LineHandler& lines, std::string& error);
