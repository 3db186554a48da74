#pragma once

#include <string>

#include "fundor/JPersistence.h"

// What is wrong with an entry that loads but will not do what it says, or an
// empty text when nothing is: a key that the module's class does not write
// (kept and saved back all the same), with the nearest key it does write; a
// port that the server cannot take as written, with the one it will listen
// on. defaults holds what a new module of the class writes.
std::string settingWarning(const std::string& className, const JDictionary& defaults, const std::string& key,
                           const JObject& value);
