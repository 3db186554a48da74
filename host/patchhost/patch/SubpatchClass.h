#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fundor/JObject.h"
#include "fundor/PatchText.h"

// A patch file used as a class: "filter.patch" is the class "filter", and
// each module of it runs its own copy of the patch (patch/SubpatchObj.h).

// A setting the file declares at its top, "setting NAME DEFAULT", which
// "$NAME" stands for in the values of its modules' settings.
struct SubpatchSetting {
    std::string name;
    // A JInteger, a JReal or a JString.
    std::shared_ptr<const JObject> defaultValue;
};

// A pin of the class: an Inlet or Outlet module of the file, by its name.
struct SubpatchPin {
    std::string tag;
    int kind;
};

struct SubpatchClass {
    std::string name;
    // The file, as it was found (a folder searched and the file's name).
    std::string path;
    std::vector<SubpatchSetting> settings;
    // The Inlets and the Outlets, each in the order of their places from
    // left to right (in file order where they are level).
    std::vector<SubpatchPin> inputs, outputs;
    // The file's statements, the settings at its top left out.
    std::vector<PatchLine> statements;
    // The text they were read from: the file's, each setting line at its top
    // blanked to a comment of its length, which settingLines holds in order.
    std::string text;
    std::vector<std::string> settingLines;
};

// Reads the file as the class of that name. False with "FILE:LINE: reason".
bool readSubpatchClass(const std::string& name, const std::string& path, SubpatchClass& made,
                       std::string& error);

// The same from the file's text as given.
bool readSubpatchText(const std::string& name, const std::string& path, std::string text, SubpatchClass& made,
                      std::string& error);

// The text with the blanked setting lines of the class given back their own
// text: what the file holds for a text that its statements were read from.
std::string withSettingLines(const SubpatchClass& subpatchClass, std::string text);

// A name that may be a patch file's: no '/', not "." or "..", no NUL.
bool isSubpatchClassName(const std::string& name);

// Where patch files used as classes are looked for, in order: the folder of
// the patch that uses them (none for an empty usingFile), the plug-in folders, then the folders of the
// search path PATCHHOST_PATCH_PATH (separated by ':').
std::vector<std::string> subpatchFolders(const std::string& usingFile,
                                         const std::vector<std::string>& pluginFolders);

// The file of the class in the first folder that holds it; empty when none
// does.
std::string subpatchFile(const std::string& className, const std::vector<std::string>& folders);

// The classes that the patch files of the folders make, by name, each once,
// in the order of the names.
std::vector<std::string> subpatchClassNames(const std::vector<std::string>& folders);

// The same file under every name it is found by.
std::string canonicalPatchPath(const std::string& path);
