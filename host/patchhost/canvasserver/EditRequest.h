#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "patch/PatchEdits.h"
#include "patch/PatchNote.h"

// What the operations are made against: the patch, whose names a new module
// may not take, the folders where a load finds its plug-in, and the notes,
// whose names a new note may not take.
struct EditTarget {
    const JPatch& patch;
    const std::vector<std::string>& pluginFolders;
    const std::vector<NamedNote>& notes;
};

// The edit that a POST /api/edit body asks for (README, "The canvas"): null
// with the reason when the body is not one of the operations. Checks the
// shape only; the edit itself checks modules, pins and ranges when applied.
// An "add" or "addNote" is given its name here: call it holding the patch
// lock, and apply the edit before letting go of it. name is the new module's
// or note's.
std::unique_ptr<PatchEdit> editOfRequest(const nlohmann::ordered_json& body, const EditTarget& target,
                                         std::string& name, std::string& reason);
