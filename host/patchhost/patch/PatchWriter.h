#pragma once

#include <string>

#include "patch/PatchDocument.h"

// The patch format text of a document: its load statements, every module
// with its place on the canvas and its whole content (what writeContent
// writes, then the entries it does not know, kept from the file), and every
// link by pin tag. Reading the text back gives the same patch, and writing
// that again gives the same text. Called on the main thread. False, with the
// module, the key and the reason in error, when a module gives a key or a
// value that the format cannot write.
bool patchText(PatchDocument& document, std::string& text, std::string& error);

// Writes patchText to a file, or nothing when it cannot; false with the reason.
bool writePatchFile(PatchDocument& document, const std::string& path, std::string& error);
