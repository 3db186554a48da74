#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "canvasserver/MappedPages.h"
#include "canvasserver/PatchJson.h"
#include "patch/PatchEdits.h"

// The canvas's API inside the instances of patch files used as classes.

// An operation of POST /api/edit inside an instance, {"inside": "f1", "op":
// ...}: its names are those of the patch file of f1's class ("pr",
// "in.out"), and it is an edit of that file, which every instance then
// follows. Holding the patch lock; null with the reason.
std::unique_ptr<PatchEdit> insideEditOfRequest(const nlohmann::ordered_json& body, PatchDocument& document,
                                               const std::vector<std::string>& pluginFolders,
                                               std::string& name, std::string& reason);

// {"op": "makeSubpatch", "modules": [...], "class": "NAME"}: the modules
// written into a new patch file NAME.patch and replaced by an instance of
// it (patch/SubpatchFromSelection.h), whose name goes in name. Holding the
// patch lock; null with the reason.
std::unique_ptr<PatchEdit> subpatchFromSelectionOfRequest(const nlohmann::ordered_json& body,
                                                          const JPatch& patch, std::string& name,
                                                          std::string& reason);

// GET /api/patch?inside=f1: the patch that the instance runs, as
// patchJsonText gives the patch, its modules under their names from outside
// ("f1/pr") with their values of now, and "inside", "class" and "file".
// False with the reason when no instance has the name. Holding the patch lock.
bool insidePatchJsonText(PatchDocument& document, const std::string& inside, FaceForm faces, MappedText& text,
                         std::string& reason);

// {"file", "unsaved", "fileChanged"} of every patch file used as a class
// that an edit reached inside, in the order of their paths.
nlohmann::ordered_json subpatchFilesJson(PatchDocument& document);
