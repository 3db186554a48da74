/*
 * Names the pins of modules as MODULE.PIN and collects, by these names, the links that touch a
 * given group of modules.
 */
#include "PatchChange.h"

#include <algorithm>

#include "Watch.h"
#include "hostside/JModuleHostSide.h"

std::string outputPinName(JModuleObj& module, int output) {
    return hostSide(module).name() + "." + outputName(module, output);
}

std::string inputPinName(JModuleObj& module, int input) {
    std::string tag = module.inputTag(input).str();
    // An input without a tag goes by its number, as in "m.0".
    return hostSide(module).name() + "." + (tag.empty() ? std::to_string(input) : tag);
}

std::set<LinkName> linksAt(const JPatch& patch, const std::vector<std::string>& modules) {
    std::set<LinkName> found;
    if (modules.empty()) return found;
    auto among = [&](JModuleObj& module) {
        return std::find(modules.begin(), modules.end(), hostSide(module).name()) != modules.end();
    };
    // One end in the group is enough, so links that lead out of it or into it are found too.
    for (const auto& link : patch.links())
        if (among(*link->from) || among(*link->to))
            found.insert({outputPinName(*link->from, link->output), inputPinName(*link->to, link->input)});
    return found;
}
