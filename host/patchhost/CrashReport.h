#pragma once

// What patchhost says when it crashes: a signal of a fault (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL) or SIGABRT, on any thread, most often in a plug-in's code.
// The handler writes one line on stderr that names the module, its class
// and the call of the host into it that ran on the crashing thread
// (fundor/PluginCall.h), then what the stdout and stderr queues still hold,
// as far as that is safe (JLineQueue::writeQueuedAfterCrash), and ends the
// process with the signal, so its status says which. It calls only
// async-signal-safe functions.

// Installs the handler for the process, and an alternate signal stack for
// the calling thread, so that a stack overflow on it is reported too.
// Called by main before any thread starts.
void installCrashReport();
