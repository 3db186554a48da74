#pragma once

#include <memory>
#include <string>
#include <vector>

#include "patch/PatchDocument.h"
#include "patch/PatchWriter.h"
#include "patch/SubpatchClass.h"

// A patch file used as a class, as an edit inside one of its instances
// changes it: the edit is made to the file's own document, whose text a
// save writes, and every instance of the file then reads it again. Made and
// changed holding the patch lock.
struct SubpatchFile {
    // The file's class as its text now reads.
    std::shared_ptr<const SubpatchClass> subpatchClass;
    // The file read as a patch of its own, losslessly, its settings at their
    // defaults; never started.
    PatchDocument model;
    // The text last read or saved: the file is unsaved while a save would
    // write another.
    std::string savedText;
};

// The file of the class of the instance named (from outside, "f1" or
// "f1/inner"), read the first time an edit reaches inside one of its
// instances. Null with the reason.
std::shared_ptr<SubpatchFile> subpatchFileOf(PatchDocument& document, const std::string& instanceName,
                                             const std::vector<std::string>& pluginFolders,
                                             std::string& reason);

// After an edit of the file's model: its class is read again from its text,
// and every instance of it in the document reads that. Refused, with the
// reason, when the pins of the class would change (the outer patch's links
// hold to them) or an instance does not read.
bool followSubpatchFile(PatchDocument& document, SubpatchFile& file, std::string& reason);

// The file's text as a save writes it.
bool subpatchFileText(SubpatchFile& file, std::string& text, std::string& reason);

bool isUnsaved(SubpatchFile& file);

// The classes of the patch files that a module of the document may be made
// of (its own file is none of them), by name.
std::vector<std::string> usableSubpatchClasses(PatchDocument& document);

// Writes every unsaved file of the document, as saveOwnFile writes the
// patch's own: refused for a file that another program changed since it was
// read or saved, unless overwrite.
OwnFileSave saveSubpatchFiles(PatchDocument& document, bool overwrite, std::string& reason);
