#pragma once

#include <string>

class JModuleObj;

// How the host names a pin wherever it shows one: the patch file, the
// console, --watch, Print, the canvas and the host's messages. A pin goes by
// its tag when the tag finds that same pin again and is one word of the patch
// format, and by its number otherwise, so that every name reads back as the
// pin it names. Called where the module's pins may be asked for (its tags
// are the module's own).
std::string pinTag(JModuleObj& module, int pin, bool isOutput);

// "MODULE.TAG": the module's name, a dot and pinTag, the tag that names the
// pin in the whole patch (a link's ends, the "pin" of the canvas's events).
std::string fullTag(JModuleObj& module, int pin, bool isOutput);

// The tag that the module declared for the pin, or null when it declared
// none there; asks the module nothing, so it costs a call no more than a look.
const char* declaredPinTag(const JModuleObj& module, bool isOutput, int pin);
