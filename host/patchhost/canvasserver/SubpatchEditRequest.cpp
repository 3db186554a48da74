/*
 * Carries an edit asked for inside an instance over to the patch file of its class, and lists
 * those files with their state against the disk. Both work on the PatchDocument they are given.
 */
#include "canvasserver/SubpatchEditRequest.h"

#include "canvasserver/EditRequest.h"
#include "patch/FileStamp.h"
#include "patch/SubpatchEdit.h"
#include "patch/SubpatchFile.h"

using json = nlohmann::ordered_json;

std::unique_ptr<PatchEdit> insideEditOfRequest(const json& body, PatchDocument& document,
                                               const std::vector<std::string>& pluginFolders,
                                               std::string& name, std::string& reason) {
    if (!body.is_object() || !body["inside"].is_string()) {
        reason = "\"inside\" must be a string";
        return nullptr;
    }
    // The file comes first, because the operation's module names are looked up in its patch;
    // without a file there is nothing to read them against.
    std::shared_ptr<SubpatchFile> file =
        subpatchFileOf(document, body["inside"].get<std::string>(), pluginFolders, reason);
    if (!file) return nullptr;
    json operation = body;
    operation.erase("inside");
    std::unique_ptr<PatchEdit> edit =
        editOfRequest(operation, {file->model.patch, pluginFolders}, name, reason);
    // When editOfRequest refuses the operation, its null goes back unwrapped, beside the reason it
    // was given to fill.
    return edit ? subpatchEdit(canonicalPatchPath(file->subpatchClass->path), std::move(edit)) : nullptr;
}

json subpatchFilesJson(PatchDocument& document) {
    json files = json::array();
    for (const auto& [key, file] : document.subpatchFiles) {
        FileStamp now;
        const std::string& path = file->subpatchClass->path;
        // fileChanged compares the file on disk with the stamp that the loaded model holds, while
        // unsaved concerns the model itself, so both may be true at once.
        files.push_back({{"file", path},
                         {"unsaved", isUnsaved(*file)},
                         {"fileChanged", changedSince(path, file->model.fileStamp, now)}});
    }
    return files;
}
