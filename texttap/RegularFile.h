#pragma once

#include <cstdio>

// Opens the file at name for reading, as fopen with mode "r" does, only
// when it is a regular file. Anything else (a FIFO, a socket, a device, a
// folder) is refused before it is opened, since opening a FIFO that has no
// writer waits for one and a device may never end; the refusal is one line
// in the debug log. Null when refused or when the file cannot be opened.
std::FILE* openRegularFile(const char* name);
