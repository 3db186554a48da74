#pragma once

#include <string>

#include "fundor/JPersistence.h"
#include "tarnel/JModuleObj.h"

// What is wrong with an entry that loads but will not do what it says, or an
// empty text when nothing is: a key that the module's class does not write
// (kept and saved back all the same), with the nearest key it does write; a
// value beyond the range of the module's declared setting, which loads as
// the setting's default; a port that the server cannot take as written,
// with the one it will listen on. defaults holds what a new module of the
// class writes.
std::string settingWarning(JModuleObj& module, const JDictionary& defaults, const std::string& key,
                           const JObject& value);

// Whether the value names a choice of the module's list or yes/no setting of
// that key by a label, as a text or a bare word; its setting reads it, or
// loads its default when the label is none of its own.
bool isChoiceLabel(JModuleObj& module, const std::string& key, const JObject& value);
