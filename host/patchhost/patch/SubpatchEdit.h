#pragma once

#include <memory>
#include <string>

#include "patch/PatchEdits.h"

// An edit inside an instance: the edit, whose names are those of the patch
// file used as a class (patch/SubpatchFile.h), made to that file's document,
// after which every instance of the file reads it again. Its undo is one
// too, so that the history undoes edits of both files in their order. file
// is the key of the document's subpatchFiles that subpatchFileOf gave.
std::unique_ptr<PatchEdit> subpatchEdit(std::string file, std::unique_ptr<PatchEdit> inside);
