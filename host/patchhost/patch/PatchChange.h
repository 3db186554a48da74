#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tarnel/JPatch.h"

// A link by the names of its pins (hostside/JPinNames.h), as a patch file's
// link statement names them: {"MODULE.OUTPUT", "MODULE.INPUT"}.
using LinkName = std::pair<std::string, std::string>;

// What an edit changed, so that whoever shows the patch can change just
// that: the modules whose own state changed (each now in the patch, or
// gone), and the links that came and went. whole: anything may have
// changed (a patch statement at the console), read the patch again.
struct PatchChange {
    std::vector<std::string> modules;
    std::vector<LinkName> linked;
    std::vector<LinkName> unlinked;
    // The notes that changed, came or went, by name.
    std::vector<std::string> notes;
    bool whole = false;
};

// The links that have an end at one of the modules.
std::set<LinkName> linksAt(const JPatch& patch, const std::vector<std::string>& modules);
