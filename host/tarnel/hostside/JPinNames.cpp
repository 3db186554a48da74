/*
 * Builds a pin's name from the tag the module gives, tried against JPatch's own lookup, and falls
 * back on the number when the tag fails.
 */
#include "hostside/JPinNames.h"

#include "hostside/JModuleHostSide.h"
#include "tarnel/JPatch.h"

std::string pinTag(JModuleObj& module, int pin, bool isOutput) {
    std::string tag = (isOutput ? module.outputTag(pin) : module.inputTag(pin)).str();
    int found = isOutput ? JPatch::findOutput(module, tag) : JPatch::findInput(module, tag);
    // With two pins tagged "x" the lookup finds pin 0, so pin 1 is named "1".
    bool usable = !tag.empty() && found == pin && tag.find_first_of(" \t\"#") == std::string::npos;
    return usable ? tag : std::to_string(pin);
}

std::string fullTag(JModuleObj& module, int pin, bool isOutput) {
    return hostSide(module).name() + "." + pinTag(module, pin, isOutput);
}

const char* declaredPinTag(const JModuleObj& module, bool isOutput, int pin) {
    const JPin* declared = isOutput ? module.outputPin(pin) : module.inputPin(pin);
    return declared ? declared->tag.c_str() : nullptr;
}
