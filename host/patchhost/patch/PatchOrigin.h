#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fundor/PatchSource.h"
#include "patch/PatchNote.h"

struct PatchDocument;

// What a module was once its patch file had been read: a save leaves the
// file's lines of it as they are while the module still is so.
struct ReadModule {
    std::string className;
    // Its module statement, an index of the source's lines.
    size_t line = 0;
    PatchPlace place;
    // Its content by key, each value as the patch format writes it.
    std::map<std::string, std::string> content;
};

// A link statement of the file, by the names of the modules it joins and
// their pin numbers.
struct ReadLink {
    size_t line = 0;
    std::string from;
    int output = -1;
    std::string to;
    int input = -1;
};

// A note's line of the file and what it said.
struct ReadNote {
    size_t line = 0;
    PatchNote note;
};

// The text a document was read from, and what its statements made of it.
struct PatchOrigin {
    PatchSource source;
    // By module name.
    std::map<std::string, ReadModule> modules;
    // In the order of their lines.
    std::vector<ReadLink> links;
    // By the name that the document gave each note of the file.
    std::map<std::string, ReadNote> notes;
    // The modules that renames left under a name other than the file's: by
    // their name now, the file's name of the module they are, or "" for
    // none (the name of a module renamed away is no longer the file's).
    std::map<std::string, std::string> renamed;
};

// Keeps the source as the document's origin, with what its modules and links
// are now, and gives the document the notes of its lines: called once the
// whole file has been read into the document.
void keepOrigin(PatchDocument& document, PatchSource source);

// By the file's name of each of its modules, the name that the module has
// now; none for a module that no name is left to.
std::map<std::string, std::string> namesNow(const PatchOrigin& origin);

// What the renames say of some names, as they stand before a rename: none
// for a name whose module has the file's own name.
using RenamedNames = std::map<std::string, std::optional<std::string>>;

// The module of the name is called newName from now on; gives back what
// the renames said of the two names, for undo to put back.
RenamedNames keepRename(PatchOrigin& origin, const std::string& name, const std::string& newName);
// The module of the name is gone: its lines in the file go with it, even
// once another module takes the name. Gives back what the renames said of
// the name, for undo to put back.
RenamedNames keepRemoval(PatchOrigin& origin, const std::string& name);
// Puts back what the renames said, giving what they say now.
RenamedNames restoreRenamed(PatchOrigin& origin, const RenamedNames& names);
