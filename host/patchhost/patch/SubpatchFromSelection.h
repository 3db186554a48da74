#pragma once

#include <memory>
#include <string>
#include <vector>

#include "patch/PatchEdits.h"

// "make a subpatch from the selection": the modules go into a new patch
// file, CLASS.patch in the folder of the document's file, with an Inlet for
// each output outside that fed them and an Outlet for each of their outputs
// that fed a module outside (in1, in2, ... and out1, ... left to right in
// the order of the patch's links), and one instance of the class, named
// as a new module of it is, takes their place, linked as they were. Its
// undo takes the instance away, brings the modules and their links back and
// removes the file it wrote, unless its text is no longer what was written
// (another program's, then, which stays). Refused, with nothing written: a
// class name with '/' or "..", or that is no bare word, a built-in or
// plug-in class, a file there already, a patch without a file.
// Made holding the patch lock: instance is the instance's name.
std::unique_ptr<PatchEdit> subpatchFromSelectionEdit(const JPatch& patch, std::vector<std::string> modules,
                                                     std::string className, std::string& instance);
