/*
 * Turns class names into classes read from patch files, reading a file once for its canonical path
 * and answering from byFile_ after that. A name becomes a path through the folder search, and load
 * does the rest. The chain of files being read is handed down in the scope, so a file that leads
 * back to itself is refused.
 */
#include "fundor/JObject.h"
#include "patch/PatchDocument.h"
#include "patch/PatchReader.h"
#include "patch/SubpatchScope.h"

namespace {

std::string chainOf(const std::vector<std::string>& chain, const std::string& last) {
    std::string text;
    for (const std::string& file : chain) text += file + " -> ";
    return text + last;
}

}  // namespace

// The chain of the scope must hold at least one file: the last is the using patch, whose folder is
// searched first.
std::shared_ptr<const SubpatchClass> SubpatchClasses::find(const std::string& className,
                                                           const SubpatchScope& scope,
                                                           const std::vector<std::string>& pluginFolders,
                                                           std::string& error) {
    const std::string path = subpatchFile(className, subpatchFolders(scope.chain.back(), pluginFolders));
    return load(className, path, scope.chain, pluginFolders, error);
}

std::vector<std::shared_ptr<const SubpatchClass>> SubpatchClasses::all(
    const std::string& patchFile, const std::vector<std::string>& pluginFolders,
    std::vector<std::string>& refused) {
    const std::vector<std::string> folders = subpatchFolders(patchFile, pluginFolders);
    const std::string own = patchFile.empty() ? std::string() : canonicalPatchPath(patchFile);
    std::vector<std::shared_ptr<const SubpatchClass>> found;
    for (const std::string& name : subpatchClassNames(folders)) {
        const std::string path = subpatchFile(name, folders);
        // A registered class goes before a patch file of the same name, and a patch is not offered
        // as a class to itself.
        if (JObject::isRegistered(name) || canonicalPatchPath(path) == own) continue;
        std::string error;
        if (auto made = load(name, path, {}, pluginFolders, error))
            found.push_back(made);
        else
            refused.push_back(error);
    }
    return found;
}

std::shared_ptr<const SubpatchClass> SubpatchClasses::load(const std::string& className,
                                                           const std::string& path,
                                                           const std::vector<std::string>& chain,
                                                           const std::vector<std::string>& pluginFolders,
                                                           std::string& error) {
    // With no file found, error stays as it was; a file that is found but refused sets it.
    if (path.empty()) return nullptr;
    const std::string file = canonicalOf(path);
    // Checked before byFile_, so that a class already known is still refused inside itself. With
    // a.patch and b.patch being read, a.patch gives "a.patch -> b.patch -> a.patch".
    for (const std::string& reading : chain)
        if (canonicalOf(reading) == file) {
            error = "a patch may not contain itself: " + chainOf(chain, path);
            return nullptr;
        }
    if (auto known = byFile_.find(file); known != byFile_.end()) return known->second;
    auto made = std::make_shared<SubpatchClass>();
    if (!readSubpatchClass(className, path, *made, error)) return nullptr;
    // The trial reading runs with this file at the end of the chain and its settings at their
    // defaults. shared_from_this needs this object to be owned by a shared_ptr.
    SubpatchScope inside{std::string(), {}, chain, shared_from_this(), true};
    inside.chain.push_back(path);
    for (const SubpatchSetting& setting : made->settings) inside.values[setting.name] = setting.defaultValue;
    // Its warnings are said once, here; the instances read it quietly.
    if (PatchDocument trial; !PatchReader::readSubpatch(trial, *made, inside, pluginFolders, true, error))
        return nullptr;
    // Kept only once the trial has passed, so a refused file is read afresh the next time it is
    // asked for.
    byFile_.emplace(file, made);
    return made;
}

const std::string& SubpatchClasses::canonicalOf(const std::string& path) {
    auto known = canonicalPaths_.find(path);
    if (known == canonicalPaths_.end()) known = canonicalPaths_.emplace(path, canonicalPatchPath(path)).first;
    return known->second;
}

// Overwrites what load would keep. Holders of the former class keep theirs until they are given
// the new one.
void SubpatchClasses::replace(const std::string& path, std::shared_ptr<const SubpatchClass> subpatchClass) {
    byFile_[canonicalPatchPath(path)] = std::move(subpatchClass);
}
