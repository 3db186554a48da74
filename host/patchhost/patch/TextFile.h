#pragma once

#include <string>

// Replaces a file's contents with text. Links are followed to the file they
// name. Where that is a regular file or nothing, the write is whole or not
// at all: the text goes to a new file beside it, which is then renamed over
// it, so that a write that fails or is cut off leaves the old file as it
// was. The text keeps the old file's permissions; a file that did not exist
// gets what the umask leaves. Anything else at the name (a FIFO, a device,
// a terminal) is written in place, and so is a file in a folder that may
// not be written. False with "PATH: reason".
bool writeTextFile(const std::string& path, const std::string& text, std::string& error);
