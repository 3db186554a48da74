#pragma once

#include <string>

#include "fundor/JObject.h"
#include "fundor/PatchFormat.h"
#include "tarnel/JValue.h"

// Properties of the property sheet (tarnel/JProperty.h) read and written as
// the words of the console's `prop`: a number, a label of a list, a text.

// A value of the given kind from its word; a text may be quoted or bare.
bool valueOfWord(const JWord& word, int kind, JValue& value);

// Puts the word into the property as the host's property sheet would, which
// keeps a value within the range the module offers; false with the reason.
bool setPropertyWord(JObject& property, const JWord& word, std::string& reason);
