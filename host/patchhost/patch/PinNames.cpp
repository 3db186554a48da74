/*
 * Prefers the module's own tag; only an untagged output becomes digits.
 */
#include "patch/PinNames.h"

std::string outputName(JModuleObj& module, int output) {
    std::string tag = module.outputTag(output).str();
    return tag.empty() ? std::to_string(output) : tag;
}
