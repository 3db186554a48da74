#pragma once

#include "patch/PatchDocument.h"

// Says on stderr, for every module whose file to read (its fileToRead())
// cannot be opened, which file it is and from which folder it was looked
// for: the module itself can only show it in a value (a text module sends 0
// on file_is_open), and a relative name read from another folder is the
// usual cause. Called on the main thread, holding the patch lock, when the
// patch starts.
void reportUnreadablePageFiles(PatchDocument& document);
