#pragma once

#include <memory>
#include <string>
#include <vector>

#include "patch/PatchEdits.h"

// The plug-in loaded and the patch's load statement for it made, as a paste
// of its modules needs. Only a plug-in that the folders hold, named as a
// load statement names it (NAME for NAME.so), never a path: whoever edits
// the patch may not run a file of their own as code. Its undo takes the
// statement away; the library stays loaded, as code cannot be taken back
// out of the process, and the patch no longer saves it.
std::unique_ptr<PatchEdit> loadEdit(std::string plugin, std::vector<std::string> folders);
