/*
 * Registers an atexit handler that stays silent unless the exiting thread is inside a call into a
 * module, and otherwise writes its line before it ends the queues.
 */
#include "ExitReport.h"

#include <cstdlib>

#include "fundor/JLineQueue.h"
#include "fundor/PluginCall.h"

namespace {

void reportExitInPluginCall() {
    const PluginCall* call = PluginCall::current();
    if (!call) return;
    const PluginCall::Seen seen = call->seen();
    JLineQueue::standardError().writeLine(seen.who() + " ended the run with exit() in " + seen.call);
    JLineQueue::Writers::endAtExit();
}

}  // namespace

void installExitReport() { std::atexit(reportExitInPluginCall); }
