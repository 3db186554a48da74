#pragma once

#include <memory>
#include <optional>
#include <string>

#include "patch/PatchEdits.h"
#include "patch/PatchNote.h"

// The edits of the canvas's notes (patch/PatchNote.h), kept in the history
// with the others. Each checks what it gives the note: a place that a patch
// file holds and at most mostNoteBytes of text.

// A new note of the name, after the others.
std::unique_ptr<PatchEdit> addNoteEdit(std::string name, PatchNote note);
// The note goes; its undo puts it back where it was among the others.
std::unique_ptr<PatchEdit> removeNoteEdit(std::string name);

// What a change gives a note: what it leaves out stays as it is.
struct NoteChange {
    std::optional<double> x, y, width, height;
    std::optional<std::string> text;
};
std::unique_ptr<PatchEdit> changeNoteEdit(std::string name, NoteChange change);
