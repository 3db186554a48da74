/*
 * Collects the links that touch a given group of modules, as pairs of pin names that can still be
 * compared once an edit has removed the links themselves.
 */
#include "patch/PatchChange.h"

#include <algorithm>

#include "hostside/JModuleHostSide.h"
#include "hostside/JPinNames.h"

std::set<LinkName> linksAt(const JPatch& patch, const std::vector<std::string>& modules) {
    std::set<LinkName> found;
    if (modules.empty()) return found;
    auto among = [&](JModuleObj& module) {
        return std::find(modules.begin(), modules.end(), hostSide(module).name()) != modules.end();
    };
    // A link with both ends among the modules is still found once.
    for (const auto& link : patch.links())
        if (among(*link->from) || among(*link->to))
            found.insert({fullTag(*link->from, link->output, true), fullTag(*link->to, link->input, false)});
    return found;
}
