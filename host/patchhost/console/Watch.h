#pragma once

#include <string>

#include "tarnel/JModuleObj.h"

// Writes one line on stdout through JLineQueue. Safe from any thread: the
// lines of a server thread and of the main thread never mix.
void printLine(std::string line);

// From now on every broadcast of the module prints "NAME.OUTPUT VALUE" on
// stdout, on the thread that broadcasts, before the value is delivered; a
// text in the patch format's quotes. It takes the module's one broadcast
// observer. Called on the main thread.
void watchModule(JModuleObj& module);
