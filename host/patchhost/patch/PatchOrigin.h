#pragma once

#include <map>
#include <string>
#include <vector>

#include "fundor/PatchSource.h"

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

// The text a document was read from, and what its statements made of it.
struct PatchOrigin {
    PatchSource source;
    // By module name.
    std::map<std::string, ReadModule> modules;
    // In the order of their lines.
    std::vector<ReadLink> links;
};

// Keeps the source as the document's origin, with what its modules and links
// are now: called once the whole file has been read into the document.
void keepOrigin(PatchDocument& document, PatchSource source);
