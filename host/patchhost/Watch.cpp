/*
 * Prints a line for each broadcast of a watched module, naming the sender, the output and the
 * value read at that moment.
 */
#include "Watch.h"

#include "fundor/JLineQueue.h"
#include "hostside/JModuleHostSide.h"
#include "tarnel/JValue.h"

void printLine(std::string line) { JLineQueue::standardOutput().writeLine(std::move(line)); }

std::string outputName(JModuleObj& module, int output) {
    std::string tag = module.outputTag(output).str();
    // An output without a tag goes by its number, as in "b.0".
    return tag.empty() ? std::to_string(output) : tag;
}

void watchModule(JModuleObj& module) {
    hostSide(module).setBroadcastObserver([](JModuleObj& sender, int output) {
        printLine(hostSide(sender).name() + "." + outputName(sender, output) + " " +
                  formatJValue(readOutput(sender, output)));
    });
}
