#pragma once

// What patchhost says when a plug-in ends the process with exit(): a module
// should never, but one that does would end the run with its status and no
// word, and the lines still queued for stdout and stderr would be lost. At
// exit, while the thread is in a call into a module, one line names the
// module, its class and the call ("x (Exits) ended the run with exit() in
// engine(in)"), then the queues are drained, as far as the streams take
// them within the end's wait, and what did not get out is counted. The
// status stays the plug-in's.

// Installs the report; called by main before any thread starts.
void installExitReport();
