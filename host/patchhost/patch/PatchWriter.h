#pragma once

#include <string>

#include "fundor/JPersistence.h"
#include "fundor/PatchText.h"
#include "patch/PatchDocument.h"

// The patch format text of a document, as a save writes it: the text the
// document was read from (its origin), byte for byte, with only what has
// changed since rewritten. A module moved has the coordinates of its line
// rewritten, a module renamed the name there and in its links; a setting
// changed, the value of its line, or a line added under the module when the
// file had none for it; a module gone takes its lines, its indented notes
// and the comment lines directly above it (unless they begin the file), a
// link gone its line and the comment lines directly above it; new modules come after the last
// module of the file, new links after its last link, new plug-ins after its
// last load, each written in full; a note changed has its line written
// anew, a note gone takes its line, and new notes come at the end. So what
// was undone writes as it was read.
// Called on the main thread. False, with the module, the key and the reason
// in error, when a module gives a key or a value that the format cannot
// write.
bool patchText(PatchDocument& document, std::string& text, std::string& error);

// The document in the one form that the host writes for any patch: its load
// statements, every module with its place on the canvas and its whole
// content, every link by pin tag, and the notes. Reading the text back gives the same
// patch, and writing that again gives the same text.
bool canonicalPatchText(PatchDocument& document, std::string& text, std::string& error);

// Writes patchText to a file, or nothing when it cannot; false with the reason.
bool writePatchFile(PatchDocument& document, const std::string& path, std::string& error);

// How a save to the document's own file came out.
enum class OwnFileSave { saved, failed, changedOnDisk };
// Writes patchText to the file the document was read from, as
// writePatchFile does, and keeps the stamp of what it wrote. Refused, with
// changedOnDiskReason in error, when another program changed the file since
// the host read or last saved it, unless overwrite. Holding the patch lock.
OwnFileSave saveOwnFile(PatchDocument& document, const std::string& path, bool overwrite, std::string& error);

// What a save writes of the module's content: its savedContent, or for a
// module without one its liveContent. False, with the reason, when some key
// or value cannot be written.
bool moduleContent(PatchDocument& document, JModuleObj& module, JOutputStream& content, std::string& error);
// The module's content as it is now: what its writeContent writes, then
// the entries of the file that it does not write itself. False, with the
// reason, when some key or value cannot be written.
bool liveContent(PatchDocument& document, JModuleObj& module, JOutputStream& content, std::string& error);
// The settings whose live value differs from what a save writes, with the
// value that it writes, by key.
std::map<std::string, std::string> unsavedLiveValues(PatchDocument& document, JModuleObj& module);

// The module's place on the canvas.
PatchPlace placeOf(const JModuleObj& module);
