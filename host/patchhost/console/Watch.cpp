/*
 * Turns a module's broadcasts into printed lines: the observer reads the output's value at each
 * broadcast and hands one finished line to the queue.
 */
#include "console/Watch.h"

#include "fundor/JLineQueue.h"
#include "hostside/JModuleHostSide.h"
#include "hostside/JPinNames.h"
#include "tarnel/JValue.h"

void printLine(std::string line) { JLineQueue::standardOutput().writeLine(std::move(line)); }

void watchModule(JModuleObj& module) {
    hostSide(module).setBroadcastObserver([](JModuleObj& sender, int output) {
        printLine(fullTag(sender, output, true) + " " + formatJValue(readOutput(sender, output)));
    });
}
