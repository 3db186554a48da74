#pragma once

#include <string>

#include "tarnel/JModuleObj.h"

// The name of an output as a patch names it: its tag, or its number when it
// has no tag.
std::string outputName(JModuleObj& module, int output);
