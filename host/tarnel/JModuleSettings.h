#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tarnel/JModuleObj.h"

// Settings given to a module in a test, in one call: each a name and its
// value as a patch file writes it (a number, a real, a text as it is, a
// choice by its label or its number, yes/no as yes or no, 1 or 0):
//   setSettings(*module, {{"factor", "0.25"}, {"format", "hex"}}, error)
using JSettingValues = std::vector<std::pair<std::string, std::string>>;

// Takes each in order as the property sheet does: within the range it
// offers, through the module's updateProperty, under the patch lock. False
// at the first one not taken, with why in error ("factor takes a real from
// 0.0 to 1.0, not '1.5'", "Counter has no setting 'formt'"); those before
// it stay taken. For a plug-in's tests (patchhost/testing.h).
bool setSettings(JModuleObj& module, const JSettingValues& settings, std::string& error);
