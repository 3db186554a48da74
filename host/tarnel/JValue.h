#pragma once

#include <string>
#include <variant>

#include "pictel/JColor.h"

class JDataType;
class JLinkObj;
class JModuleObj;

// A value of one of the three kinds, as the host handles it outside modules.
using JValue = std::variant<int, double, std::string>;

// JIntegerData::id, JRealData::id or JStringData::id of the value.
int kindOf(const JValue& value);
// The colour the host paints a pin of the kind in, from the table of kinds
// (integer pins are black).
JColor kindColor(int kind);
// The name of a kind of pin in the table of kinds: "integer", "real" or "string".
const char* kindName(int kind);
// A value of the kind as a message names it: "an integer", "a real" or "a text".
const char* kindWithArticle(int kind);
// The value in the patch format: 42, 2.5, "text"; the host's formatValue,
// which a plug-in reaches by this name.
std::string formatJValue(const JValue& value);
// Reads a value of the given kind from its patch-format text (a text may be
// quoted or bare). False when the text is not a value of that kind.
bool parseJValue(int kind, const std::string& text, JValue& value);
// The value waiting on the link, fetched through its sender's access() as
// the kind (an integer for a kind that is none of the three). The one place
// where the host turns a pin's value into a JValue.
JValue fetchValue(int kind, JLinkObj& link);
// Hands the value out to what asks for it in an access(): the other side
// of fetchValue.
void handOutValue(const JDataType& data, const JValue& value);
// The value on an output now, read through the module's access().
JValue readOutput(JModuleObj& module, int output);
