#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fundor/JObject.h"
#include "patch/SubpatchClass.h"

class SubpatchClasses;
struct PatchEntry;

// What a PatchReader needs to know of where it reads: at the top of a patch,
// or inside an instance of a patch file used as a class.
struct SubpatchScope {
    // What the names of the modules read get before them: "f1/" inside the
    // instance f1, empty at the top.
    std::string prefix;
    // What "$NAME" stands for, by NAME: the instance's settings.
    std::map<std::string, std::shared_ptr<const JObject>> values;
    // The files being read, the outermost first: a class whose file is
    // among them would contain itself.
    std::vector<std::string> chain;
    // The classes read so far, shared by every reader of one patch.
    std::shared_ptr<SubpatchClasses> classes;

    // Inside a patch file used as a class, where "$NAME" is read.
    bool insideSubpatch = false;
};

// The patch files read as classes, each once: each is read and tried (made
// once, with its defaults, and not started) the first time a patch names
// it, so that a file that does not read, or that contains itself, is
// refused at the first module of its class. On the host's thread.
class SubpatchClasses : public std::enable_shared_from_this<SubpatchClasses> {
public:
    // The class of the name, looked for in the folders of a patch read
    // within the scope; null with error empty when no folder holds it, null
    // with the reason when its file does not read or contains itself.
    std::shared_ptr<const SubpatchClass> find(const std::string& className, const SubpatchScope& scope,
                                              const std::vector<std::string>& pluginFolders,
                                              std::string& error);

    // Every class of a patch file in the folders that the patch's classes are
    // looked for in (with no patch, the folders after its own), by name, the
    // patch's own file left out; each file that does not make a class is in
    // refused, with why.
    std::vector<std::shared_ptr<const SubpatchClass>> all(const std::string& patchFile,
                                                          const std::vector<std::string>& pluginFolders,
                                                          std::vector<std::string>& refused);

    // The class of the file from now on, as an edit of it reads.
    void replace(const std::string& path, std::shared_ptr<const SubpatchClass> subpatchClass);

private:
    // The class of the file found for the name (none when path is empty),
    // read within the chain.
    std::shared_ptr<const SubpatchClass> load(const std::string& className, const std::string& path,
                                              const std::vector<std::string>& chain,
                                              const std::vector<std::string>& pluginFolders,
                                              std::string& error);

    // canonicalPatchPath of each path met, once: every instance checks the
    // whole chain of files it is read within, which is as deep as the nesting.
    const std::string& canonicalOf(const std::string& path);

    std::map<std::string, std::shared_ptr<const SubpatchClass>> byFile_;
    std::map<std::string, std::string> canonicalPaths_;
};

// An entry "KEY $NAME" inside a subpatch takes the value of the scope's
// setting NAME in place of the word; other entries stay as they are. False
// with the reason for a NAME that the file does not declare.
bool substituteSetting(const SubpatchScope& scope, PatchEntry& entry, std::string& reason);
