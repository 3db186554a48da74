/*
 * Turns the canvas's requests about patch files used as classes into edits, and shows such patches
 * as JSON. An edit inside an instance is read against the patch of its class's file and then
 * wrapped, so that it applies to the file. Nothing is kept here between calls: the state is in the
 * PatchDocument passed in, and a refusal is a null or false result with a reason.
 */
#include "canvasserver/SubpatchApi.h"

#include <algorithm>

#include "canvasserver/EditRequest.h"
#include "canvasserver/PatchJson.h"
#include "patch/FileStamp.h"
#include "patch/SubpatchEdit.h"
#include "patch/SubpatchFile.h"
#include "patch/SubpatchFromSelection.h"
#include "patch/SubpatchObj.h"

using json = nlohmann::ordered_json;

std::unique_ptr<PatchEdit> insideEditOfRequest(const json& body, PatchDocument& document,
                                               const std::vector<std::string>& pluginFolders,
                                               std::string& name, std::string& reason) {
    if (!body.is_object() || !body["inside"].is_string()) {
        reason = "\"inside\" must be a string";
        return nullptr;
    }
    std::shared_ptr<SubpatchFile> file =
        subpatchFileOf(document, body["inside"].get<std::string>(), pluginFolders, reason);
    if (!file) return nullptr;
    // body is const, so a copy loses "inside": {"inside": "f1", "op": "remove", "module": "pr"} is
    // read as the plain removal of pr, a name in the file's patch.
    json operation = body;
    operation.erase("inside");
    std::unique_ptr<PatchEdit> edit =
        editOfRequest(operation, {file->model.patch, pluginFolders, file->model.notes}, name, reason);
    // The wrapper takes over the inner edit and names the file by its canonical path, not by the
    // instance that the request came through.
    return edit ? subpatchEdit(canonicalPatchPath(file->subpatchClass->path), std::move(edit)) : nullptr;
}

std::unique_ptr<PatchEdit> subpatchFromSelectionOfRequest(const json& body, const JPatch& patch,
                                                          std::string& name, std::string& reason) {
    // find gives end() for a body that is no object as well, so such a body is refused below
    // without an exception.
    auto modules = body.find("modules");
    auto className = body.find("class");
    if (modules == body.end() || !modules->is_array() || modules->empty() ||
        !std::all_of(modules->begin(), modules->end(), [](const json& each) { return each.is_string(); })) {
        reason = "\"modules\" must be a list of one module name or more";
        return nullptr;
    }
    if (className == body.end() || !className->is_string()) {
        reason = "\"class\" must be a string";
        return nullptr;
    }
    // The conversion to strings would throw on an element of another type, which is why each one
    // was checked above.
    return subpatchFromSelectionEdit(patch, modules->get<std::vector<std::string>>(),
                                     className->get<std::string>(), name);
}

json subpatchFilesJson(PatchDocument& document) {
    // An explicit array, so that a document without such files gives [] and not null.
    json files = json::array();
    for (const auto& [key, file] : document.subpatchFiles) {
        FileStamp now;
        const std::string& path = file->subpatchClass->path;
        files.push_back({{"file", path},
                         {"unsaved", isUnsaved(*file)},
                         {"fileChanged", changedSince(path, file->model.fileStamp, now)}});
    }
    return files;
}

bool insidePatchJsonText(PatchDocument& document, const std::string& inside, FaceForm faces, MappedText& text,
                         std::string& reason) {
    // An unknown name and a module that is no SubpatchObj both end as a null patch, and so in the
    // same refusal; text is then left as it was.
    auto* instance = dynamic_cast<SubpatchObj*>(document.patch.findInside(inside));
    JPatch* patch = instance ? instance->innerPatch() : nullptr;
    if (!patch) {
        reason = "no instance of a patch file named '" + inside + "'";
        return false;
    }
    const json more = {{"inside", inside},
                       {"class", instance->subpatchClass().name},
                       {"file", instance->subpatchClass().path}};
    text = patchJsonText(*patch, faces, more, 0, usableSubpatchClasses(document));
    return true;
}
