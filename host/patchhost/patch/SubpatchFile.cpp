/*
 * Keeps an editable document for a patch file used as a class, and brings the instances into line
 * with it. subpatchFileOf reads the file once and stores it under its canonical path; edits then
 * change its model, and followSubpatchFile turns the model into text, the text into a class, and
 * hands that to the instances. savedText and the file stamp tell a save what is unsaved and
 * whether the disk has moved on.
 */
#include "patch/SubpatchFile.h"

#include "fundor/PatchSource.h"
#include "patch/FileStamp.h"
#include "patch/PatchOrigin.h"
#include "patch/PatchReader.h"
#include "patch/SubpatchObj.h"
#include "patch/SubpatchScope.h"
#include "patch/TextFile.h"

namespace {

// Compared place by place, so the same pins in another order count as different.
bool samePins(const std::vector<SubpatchPin>& a, const std::vector<SubpatchPin>& b) {
    if (a.size() != b.size()) return false;
    for (size_t n = 0; n < a.size(); ++n)
        if (a[n].tag != b[n].tag || a[n].kind != b[n].kind) return false;
    return true;
}

// The instances of the file in the patch, the outermost: one inside another
// instance of it reads again with it.
void instancesOf(JPatch& patch, const std::string& file, std::vector<SubpatchObj*>& found) {
    for (JModuleObj* module : patch.modules()) {
        auto* instance = dynamic_cast<SubpatchObj*>(module);
        if (!instance) continue;
        // Compared by canonical path, so that instances which found the file under different names
        // all match.
        if (canonicalPatchPath(instance->subpatchClass().path) == file)
            found.push_back(instance);
        else if (JPatch* inner = instance->innerPatch())
            instancesOf(*inner, file, found);
    }
}

}  // namespace

std::shared_ptr<SubpatchFile> subpatchFileOf(PatchDocument& document, const std::string& instanceName,
                                             const std::vector<std::string>& pluginFolders,
                                             std::string& reason) {
    auto* instance = dynamic_cast<SubpatchObj*>(document.patch.findInside(instanceName));
    if (!instance) {
        reason = "no instance of a patch file named '" + instanceName + "'";
        return nullptr;
    }
    const SubpatchClass& used = instance->subpatchClass();
    const std::string key = canonicalPatchPath(used.path);
    // A file already open is given back with its unsaved edits; the disk is not read again.
    if (auto known = document.subpatchFiles.find(key); known != document.subpatchFiles.end())
        return known->second;
    auto file = std::make_shared<SubpatchFile>();
    auto read = std::make_shared<SubpatchClass>();
    // Read from disk and not taken from the instance's class, which may be older; hence the
    // comparison of pins below.
    if (!readSubpatchClass(used.name, used.path, *read, reason) ||
        !PatchReader::readSubpatch(file->model, *read, instance->classScope(), pluginFolders, false, reason))
        return nullptr;
    PatchSource source;
    PatchTextError unread;
    source.read(read->text, unread);
    keepOrigin(file->model, std::move(source));
    // The stamp that saveSubpatchFiles compares with the disk before it overwrites the file.
    file->model.fileStamp = stampOf(used.path);
    file->subpatchClass = read;
    if (!samePins(read->inputs, used.inputs) || !samePins(read->outputs, used.outputs)) {
        reason = used.path + ": another program changed the pins of '" + used.name +
                 "' since the patch was read: read the patch again";
        return nullptr;
    }
    // Holds what the writer makes of the model, not the bytes read, so that a difference found
    // later comes from an edit and not from the way the file was laid out.
    if (!subpatchFileText(*file, file->savedText, reason)) return nullptr;
    // Entered last, so that a failure above leaves no half-read file in the document.
    document.subpatchFiles.emplace(key, file);
    return file;
}

bool followSubpatchFile(PatchDocument& document, SubpatchFile& file, std::string& reason) {
    const SubpatchClass& was = *file.subpatchClass;
    std::string text;
    auto next = std::make_shared<SubpatchClass>();
    if (!subpatchFileText(file, text, reason) || !readSubpatchText(was.name, was.path, text, *next, reason))
        return false;
    if (!samePins(next->inputs, was.inputs) || !samePins(next->outputs, was.outputs)) {
        reason = "the pins of '" + was.name +
                 "' would change: an edit inside an instance keeps its Inlets and Outlets, their kinds and "
                 "their order from left to right";
        return false;
    }
    // Was goes with the class it names.
    file.subpatchClass = next;
    std::vector<SubpatchObj*> instances;
    instancesOf(document.patch, canonicalPatchPath(next->path), instances);
    // The shared store gets the new class before the instances build, so that a lookup during the
    // building finds it and not the old one.
    if (!instances.empty()) instances.front()->classScope().classes->replace(next->path, next);
    for (SubpatchObj* instance : instances) {
        // A failure here leaves the earlier instances and file.subpatchClass on the new class. The
        // caller must take the edit back and call again, as SubpatchEdit does.
        instance->followClass(next);
        if (!instance->build(reason)) return false;
    }
    return true;
}

// The model holds the settings as blanked comments, so their own text is put back from the current
// class.
bool subpatchFileText(SubpatchFile& file, std::string& text, std::string& reason) {
    if (!patchText(file.model, text, reason)) return false;
    text = withSettingLines(*file.subpatchClass, std::move(text));
    return true;
}

// A file whose text cannot be made counts as unsaved.
bool isUnsaved(SubpatchFile& file) {
    std::string text, reason;
    return !subpatchFileText(file, text, reason) || text != file.savedText;
}

// Stops at the first file that fails. Those written before it stay written and count as saved, so
// a second call goes on with the rest.
OwnFileSave saveSubpatchFiles(PatchDocument& document, bool overwrite, std::string& reason) {
    for (auto& [key, file] : document.subpatchFiles) {
        std::string text;
        if (!subpatchFileText(*file, text, reason)) return OwnFileSave::failed;
        if (text == file->savedText) continue;
        const std::string& path = file->subpatchClass->path;
        FileStamp now;
        if (changedSince(path, file->model.fileStamp, now) && !overwrite) {
            reason = changedOnDiskReason(path);
            return OwnFileSave::changedOnDisk;
        }
        if (!writeTextFile(path, text, reason)) return OwnFileSave::failed;
        // Stamp and text are renewed together, so that the host's own write is not taken for
        // another program's at the next save.
        file->model.fileStamp = stampOf(path);
        file->savedText = std::move(text);
    }
    return OwnFileSave::saved;
}

// Empty when the document has no class store. Files that do not read are left out, and their
// reasons dropped.
std::vector<std::string> usableSubpatchClasses(PatchDocument& document) {
    std::vector<std::string> names, refused;
    if (!document.subpatchClasses) return names;
    for (const auto& found :
         document.subpatchClasses->all(document.filePath, document.pluginFolders, refused))
        names.push_back(found->name);
    return names;
}
