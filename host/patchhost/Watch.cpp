#include "Watch.h"

#include <cstdio>
#include <mutex>

#include "tarnel/JValue.h"

void printLine(const std::string& line) {
    static std::mutex stdoutMutex;
    std::lock_guard<std::mutex> lock(stdoutMutex);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string outputName(JModuleObj& module, int output) {
    std::string tag = module.outputTag(output).str();
    return tag.empty() ? std::to_string(output) : tag;
}

void watchModule(JModuleObj& module) {
    module.setBroadcastObserver([](JModuleObj& sender, int output) {
        printLine(sender.name() + "." + outputName(sender, output) + " " +
                  formatJValue(readOutput(sender, output)));
    });
}
