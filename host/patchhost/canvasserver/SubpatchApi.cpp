#include "canvasserver/SubpatchApi.h"

#include "canvasserver/EditRequest.h"
#include "canvasserver/PatchJson.h"
#include "patch/FileStamp.h"
#include "patch/SubpatchEdit.h"
#include "patch/SubpatchFile.h"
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
    json operation = body;
    operation.erase("inside");
    std::unique_ptr<PatchEdit> edit =
        editOfRequest(operation, {file->model.patch, pluginFolders, file->model.notes}, name, reason);
    return edit ? subpatchEdit(canonicalPatchPath(file->subpatchClass->path), std::move(edit)) : nullptr;
}

json subpatchFilesJson(PatchDocument& document) {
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
