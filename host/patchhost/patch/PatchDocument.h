#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fundor/JPersistence.h"
#include "patch/FileStamp.h"
#include "patch/PatchNote.h"
#include "patch/PatchOrigin.h"
#include "tarnel/JPatch.h"

struct SubpatchFile;
class SubpatchClasses;

// A patch as patchhost holds it: the live modules and links, plus what the
// patch file said that the modules do not keep themselves. Made, changed and
// destroyed on the main thread; destroying it deletes every module.
struct PatchDocument {
    JPatch patch;
    // The file read into it: patch files used as classes are looked for in
    // its folder first. Empty for a document that no file was read into.
    std::string filePath;
    // The plug-ins of the load statements, as they were written, in order.
    std::vector<std::string> plugins;
    // Every entry given to each module, by module name. Entries a module
    // does not write itself (keys it does not know) are saved from here.
    std::map<std::string, JDictionary> givenEntries;
    // The text of the patch file and what it made: a save writes that text
    // with only what has changed since rewritten. Empty for a document that
    // no file was read into.
    PatchOrigin origin;
    // The modules of the patch file that were left out, as their code threw
    // when they were made or given their settings. A save keeps their lines
    // (and those of their links) as written; the canonical text, which
    // writes the patch anew, would lose them and is refused.
    std::set<std::string> leftOut;
    // What a save writes of each module's settings, by module name: what
    // they were when the file was read or the module was made, with what
    // edits changed since. What reaches a module through its inputs while
    // the patch runs (links, the console's send, "/set?") is no edit, and
    // is not in it. A module without one (made by a console statement) is
    // saved as it is.
    std::map<std::string, JOutputStream> savedContent;
    // The notes on the canvas, those of the file first, in its order.
    std::vector<NamedNote> notes;
    // The patch file as it was when the host last read or saved it, so that
    // a save sees what another program wrote to it meanwhile.
    FileStamp fileStamp;
    // The patch files used as classes that an edit reached inside an
    // instance of (patch/SubpatchFile.h), by the file's canonical path.
    std::map<std::string, std::shared_ptr<SubpatchFile>> subpatchFiles;
    // The patch files read as classes for its modules, and the plug-in
    // folders its file was read with, where more are looked for.
    std::shared_ptr<SubpatchClasses> subpatchClasses;
    std::vector<std::string> pluginFolders;
};
